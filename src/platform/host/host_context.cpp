#include "platform/host/host_context.h"

#include <string>
#include <utility>

namespace vesk {
namespace {

HostChannel* currentChannel = nullptr;

std::function<void()>& graphicsStateReset() {
  static std::function<void()> reset;
  return reset;
}

// Resets on every way out, so a failing host call leaves no stale cache behind either.
struct ResetOnExit {
  ~ResetOnExit() { HostContext::ResetGraphicsState(); }
};

}  // namespace

void HostContext::SetChannel(HostChannel* channel) { currentChannel = channel; }

HostChannel* HostContext::Channel() { return currentChannel; }

void HostContext::SetGraphicsStateReset(std::function<void()> reset) {
  graphicsStateReset() = std::move(reset);
}

void HostContext::ResetGraphicsState() {
  if (graphicsStateReset()) graphicsStateReset()();
}

ScopedGraphicsStateReset::ScopedGraphicsStateReset(std::function<void()> reset)
    : previous_(std::exchange(graphicsStateReset(), std::move(reset))) {}

ScopedGraphicsStateReset::~ScopedGraphicsStateReset() { graphicsStateReset() = std::move(previous_); }

HostChannel& HostContext::RequireChannel(std::string_view what) {
  if (!currentChannel) throw HostCallError(std::string(what) + ": no host channel");
  return *currentChannel;
}

HostResult HostContext::Call(std::string_view className, std::string_view methodName,
                             std::span<const HostValue> args) {
  HostChannel& channel =
      RequireChannel(std::string(className).append(".").append(methodName));
  ResetOnExit reset;
  return channel.Call(className, methodName, args);
}

}  // namespace vesk
