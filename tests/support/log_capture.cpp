/*
 * Replaces the log sink with one that stores lines under a mutex, and puts the previous sink back
 * on destruction; captures must therefore end in reverse order of their creation.
 */
#include "support/log_capture.h"

namespace vesk::test {

LogCapture::LogCapture() {
  previous_ = log::setSink([this](log::Level level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { log::setSink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

// Takes no lock itself: count locks the mutex, which is not recursive.
bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  // Adds one per matching line, however often the fragment occurs in it.
  for (const auto& l : lines_) n += l.text.find(fragment) != std::string::npos;
  return n;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace vesk::test
