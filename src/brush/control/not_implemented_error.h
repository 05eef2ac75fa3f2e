#pragma once

#include <stdexcept>
#include <string>

namespace VeskEditEngine::Brush {

// An operation this component does not offer was called. The message router turns it
// into a log line like every failure inside a message.
class NotImplementedError : public std::logic_error {
 public:
  explicit NotImplementedError(const std::string& operation)
      : std::logic_error(operation + " is not implemented") {}
};

}  // namespace VeskEditEngine::Brush
