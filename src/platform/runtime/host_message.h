#pragma once

#include <optional>
#include <string>

namespace vesk {

// One message from the host: a public method of a named engine object, called with one
// text argument or with none. An empty text is an argument; "none" is std::nullopt.
struct HostMessage {
  std::string object;
  std::string method;
  std::optional<std::string> argument;

  // "object.method", for log lines.
  std::string fullName() const { return object + "." + method; }
};

}  // namespace vesk
