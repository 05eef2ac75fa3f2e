#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/host_channel.h"

namespace vesk {

// A host for tests: records every call and render event in one ordered log and answers
// from a script. Unscripted methods answer nothing.
class RecordingHostChannel : public HostChannel {
 public:
  // One thing the engine sent: a call (renderEvent empty) or a render event.
  struct Entry {
    std::string className;
    std::string methodName;
    std::vector<HostValue> args;
    std::optional<int32_t> renderEvent;

    static Entry Call(std::string className, std::string methodName,
                      std::vector<HostValue> args = {}) {
      return {std::move(className), std::move(methodName), std::move(args), std::nullopt};
    }
    static Entry Event(int32_t eventId) { return {{}, {}, {}, eventId}; }

    bool operator==(const Entry&) const = default;
  };

  HostResult Call(std::string_view className, std::string_view methodName,
                  std::span<const HostValue> args) override;
  void RenderEvent(int32_t eventId) override;

  // Every later call of `methodName` (any class) answers `result`.
  void SetAnswer(std::string methodName, HostResult result);
  // Every later call of `methodName` is recorded and then fails with `message`.
  void SetFailure(std::string methodName, std::string message);

  const std::vector<Entry>& log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  std::vector<Entry> log_;
  std::map<std::string, HostResult, std::less<>> answers_;
  std::map<std::string, std::string, std::less<>> failures_;
};

// "HostEditCallback.reportTavoStepManagerState(true, false)" or "render event 10001".
std::string ToText(const RecordingHostChannel::Entry& entry);
// Lets test frameworks print entries readably.
void PrintTo(const RecordingHostChannel::Entry& entry, std::ostream* out);

}  // namespace vesk
