/*
 * Routes outbound host calls through one process-wide channel pointer and runs a process-wide hook
 * after each of them. Call finds the channel, arms the reset, repairs texts that are not UTF-8 and
 * forwards. The scoped helper swaps the hook in and puts the old one back, so nested scopes must
 * end in reverse order.
 */
#include "platform/host/host_context.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/host/utf8.h"
#include "platform/log/log.h"

namespace vesk {
namespace {

HostChannel* currentChannel = nullptr;

// A function-local static is built on first use, so the hook can be set even during another source
// file's static initialisation.
std::function<void()>& graphicsStateReset() {
  static std::function<void()> reset;
  return reset;
}

// Resets on every way out, so a failing host call leaves no stale cache behind either.
struct ResetOnExit {
  // Runs during unwinding too, so the hook must not throw: an exception leaving a destructor ends
  // the program.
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
  // Checked before the reset is armed, so a call without a channel raises and leaves the graphics
  // state alone.
  HostChannel& channel =
      RequireChannel(std::string(className).append(".").append(methodName));
  ResetOnExit reset;
  // Engine texts may carry what a file name held; the host gets UTF-8 only.
  std::vector<HostValue> repaired;
  for (size_t i = 0; i < args.size(); ++i) {
    const auto* text = std::get_if<std::string>(&args[i]);
    if (text == nullptr || utf8::IsValid(*text)) continue;
    // The arguments are copied only once a bad text turns up; the copy keeps every index, so later
    // repairs land in the same slot.
    if (repaired.empty()) repaired.assign(args.begin(), args.end());
    repaired[i] = utf8::Repaired(*text);
    log::warning(std::string(className) + "." + std::string(methodName) + ": argument " + std::to_string(i + 1) +
                 " is not UTF-8; ill-formed bytes sent as U+FFFD");
  }
  return channel.Call(className, methodName, repaired.empty() ? args : std::span<const HostValue>(repaired));
}

}  // namespace vesk
