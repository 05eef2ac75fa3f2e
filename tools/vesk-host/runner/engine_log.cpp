/*
 * Puts a sink in the log that tags each message by level and writes it to a file, to stderr, to
 * both or to neither, then hands the log back to the earlier sink on destruction.
 */
#include "runner/engine_log.h"

#include <cstdio>

namespace vesk::host {

EngineLogRoute::~EngineLogRoute() {
  if (routed_) log::setSink(std::move(previous_));
}

bool EngineLogRoute::Open(const std::string& file, bool toStderr, std::string& error) {
  if (!file.empty()) {
    // Append mode keeps the lines of earlier runs.
    file_.open(file, std::ios::out | std::ios::app);
    if (!file_) {
      error = "cannot write the log to " + file;
      return false;
    }
  }
  // The sink holds `this`, so the object must stay alive and in place while it is routed.
  previous_ = log::setSink([this, toStderr](log::Level level, std::string_view text) {
    const char* tag = level == log::Level::Error ? "E " : level == log::Level::Warning ? "W " : "I ";
    if (file_.is_open()) file_ << tag << text << '\n' << std::flush;
    // A string_view need not end in a null, so the length is passed along.
    if (toStderr) std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  });
  routed_ = true;
  return true;
}

}  // namespace vesk::host
