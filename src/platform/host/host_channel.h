#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host/host_call_error.h"
#include "platform/host/host_result.h"
#include "platform/host/host_value.h"

namespace vesk {

// The engine's way out to the app that embeds it: static methods of the host's classes
// called by name with boxed arguments, and numbered render events for the host's
// rendering plug-in. Implementations: RecordingHostChannel (tests), CHostChannel (apps
// over the C ABI), jni::JniHostChannel (Java apps, src/jni). Main thread only.
class HostChannel {
 public:
  virtual ~HostChannel() = default;

  // Calls static method `methodName` of host class `className` with `args` in order and
  // returns once the host method has returned. Raises HostCallError when the class or
  // method is unknown, or the host method fails.
  virtual HostResult Call(std::string_view className, std::string_view methodName,
                          std::span<const HostValue> args) = 0;

  // Hands render event `eventId` to the host's render-event handler. It sees every render
  // target as the engine last drew into it.
  virtual void RenderEvent(int32_t eventId) = 0;
};

}  // namespace vesk
