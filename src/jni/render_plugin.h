#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/native_library.h"

namespace vesk::jni {

// The host's rendering plug-in: a native library of the app that exports
// "GetRenderEventFunc", which returns the function handling render events. Both are
// looked up on the first event and kept.
class RenderPlugin {
 public:
  // `library` by short name ("tavo-interface" opens "libtavo-interface.so") or path.
  explicit RenderPlugin(std::string library) : library_(std::move(library)) {}

  // Runs the plug-in's handler for `eventId` on this thread, in order with the drawing
  // issued so far. Without the library or its function the event is dropped; the first
  // drop is logged with the reason.
  void Issue(int32_t eventId);

 private:
  using EventFunction = void (*)(int eventId);
  void LookUp();

  std::string library_;
  std::unique_ptr<NativeLibrary> handle_;
  EventFunction function_ = nullptr;
  bool lookedUp_ = false;
};

}  // namespace vesk::jni
