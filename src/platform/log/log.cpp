/*
 * Sends each line to the installed sink, or to the platform's own log when none is set. One mutex
 * covers both the call and the replacement of the sink, so lines from several threads are written
 * one at a time.
 */
#include "platform/log/log.h"

#include <cstdio>
#include <mutex>
#include <string>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace vesk::log {
namespace {

// Recursive, so that a sink which itself logs on the same thread does not deadlock.
std::recursive_mutex& sinkMutex() {
  static std::recursive_mutex m;
  return m;
}

Sink& currentSink() {
  static Sink sink;
  return sink;
}

void platformWrite(Level level, std::string_view text) {
#ifdef __ANDROID__
  const int priority = level == Level::Error     ? ANDROID_LOG_ERROR
                       : level == Level::Warning ? ANDROID_LOG_WARN
                                                 : ANDROID_LOG_INFO;
  // The text of a string_view need not end in a zero byte, hence the explicit length.
  __android_log_print(priority, "vesk", "%.*s", static_cast<int>(text.size()), text.data());
#else
  const char* tag = level == Level::Error ? "E " : level == Level::Warning ? "W " : "I ";
  // Tag, text and newline go out in one fwrite rather than three separate writes.
  std::string line;
  line.reserve(text.size() + 3);
  line.append(tag).append(text).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
#endif
}

}  // namespace

void write(Level level, std::string_view text) {
  std::lock_guard lock(sinkMutex());
  if (currentSink()) {
    currentSink()(level, text);
  } else {
    platformWrite(level, text);
  }
}

Sink setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace vesk::log
