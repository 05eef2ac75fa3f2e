/*
 * Stands in for a real host by logging what the engine sends and replying from two maps keyed by
 * method name alone. A method is in at most one map, because setting an answer removes its failure
 * and the reverse.
 */
#include "platform/host/recording_host_channel.h"

namespace vesk {

HostResult RecordingHostChannel::Call(std::string_view className, std::string_view methodName,
                                      std::span<const HostValue> args) {
  // Logged before the failure lookup, so a call that raises still shows up in the log.
  log_.push_back(Entry::Call(std::string(className), std::string(methodName),
                             std::vector<HostValue>(args.begin(), args.end())));
  if (auto failure = failures_.find(methodName); failure != failures_.end()) {
    throw HostCallError(std::string(className) + "." + std::string(methodName) + ": " +
                        failure->second);
  }
  auto answer = answers_.find(methodName);
  // The answer is copied out and stays scripted for later calls.
  return answer == answers_.end() ? HostResult() : answer->second;
}

void RecordingHostChannel::RenderEvent(int32_t eventId) { log_.push_back(Entry::Event(eventId)); }

void RecordingHostChannel::SetAnswer(std::string methodName, HostResult result) {
  // Erase first: the next line moves methodName away.
  failures_.erase(methodName);
  answers_.insert_or_assign(std::move(methodName), std::move(result));
}

void RecordingHostChannel::SetFailure(std::string methodName, std::string message) {
  answers_.erase(methodName);
  failures_.insert_or_assign(std::move(methodName), std::move(message));
}

std::string ToText(const RecordingHostChannel::Entry& entry) {
  // A render event with id 7 gives "render event 7"; its empty names are not printed.
  if (entry.renderEvent) return "render event " + std::to_string(*entry.renderEvent);
  std::string text = entry.className + "." + entry.methodName + "(";
  for (size_t i = 0; i < entry.args.size(); ++i) {
    if (i) text += ", ";
    text += ToText(entry.args[i]);
  }
  return text + ")";
}

void PrintTo(const RecordingHostChannel::Entry& entry, std::ostream* out) { *out << ToText(entry); }

}  // namespace vesk
