#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"

namespace vesk::test {

// Captures every platform log line while alive, so tests can check exact texts.
class LogCapture {
 public:
  struct Line {
    log::Level level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const;
  std::vector<std::string> texts() const;
  // Whether some line contains `fragment`.
  bool contains(std::string_view fragment) const;
  size_t count(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  log::Sink previous_;
};

}  // namespace vesk::test
