#pragma once

#include <stdexcept>
#include <string>

namespace vesk {

// A call into the host failed: unknown class or method, a failure inside the host
// method, or an answer of the wrong shape. Raised in the engine code that made the call.
class HostCallError : public std::runtime_error {
 public:
  explicit HostCallError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vesk
