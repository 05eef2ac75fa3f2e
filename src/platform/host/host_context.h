#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/host/host_channel.h"

namespace vesk {

// The channel the engine's outbound host calls go through right now, and the hook that
// tells the engine its cached GL state is stale after host code ran in its context.
// The engine sets the channel when it is created (and again before each frame when it
// runs more than one engine); tests set it with ScopedHostChannel. Main thread only.
class HostContext {
 public:
  // Not owned; null means there is no host and every call fails.
  static void SetChannel(HostChannel* channel);
  static HostChannel* Channel();

  // Connected to the GL state cache's reset; empty by default.
  static void SetGraphicsStateReset(std::function<void()> reset);
  static void ResetGraphicsState();

  // Calls through the current channel, resetting the cached graphics state after the
  // host code has run (it may have bound its own objects in our context). Raises
  // HostCallError when there is no channel or the call fails.
  static HostResult Call(std::string_view className, std::string_view methodName,
                         std::span<const HostValue> args);
  static HostResult Call(std::string_view className, std::string_view methodName,
                         std::initializer_list<HostValue> args) {
    return Call(className, methodName, std::span<const HostValue>(args.begin(), args.size()));
  }

  // The current channel, or HostCallError naming `what` when there is none.
  static HostChannel& RequireChannel(std::string_view what);
};

// Makes `channel` current for the lifetime of this object, then restores the previous one.
class ScopedHostChannel {
 public:
  explicit ScopedHostChannel(HostChannel* channel) : previous_(HostContext::Channel()) {
    HostContext::SetChannel(channel);
  }
  ~ScopedHostChannel() { HostContext::SetChannel(previous_); }
  ScopedHostChannel(const ScopedHostChannel&) = delete;
  ScopedHostChannel& operator=(const ScopedHostChannel&) = delete;

 private:
  HostChannel* previous_;
};

// Connects `reset` as the graphics-state reset for the lifetime of this object, then
// restores the previous one: each engine connects its own while it runs.
class ScopedGraphicsStateReset {
 public:
  explicit ScopedGraphicsStateReset(std::function<void()> reset);
  ~ScopedGraphicsStateReset();
  ScopedGraphicsStateReset(const ScopedGraphicsStateReset&) = delete;
  ScopedGraphicsStateReset& operator=(const ScopedGraphicsStateReset&) = delete;

 private:
  std::function<void()> previous_;
};

}  // namespace vesk
