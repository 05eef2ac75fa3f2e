#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/runtime/host_message.h"

namespace vesk {

// Delivers host messages to the handlers that receivers registered by (object, method).
// Nothing the host sends gets past Dispatch: an unknown object or method, a call with the
// wrong kind of argument, or a failure raised by the handler each produce one log line
// and nothing else.
//
// Argument rules: a method registered with Add takes a text argument and is not called
// when the message carries none. A method registered with AddNoArgument is called for a
// message without argument and for one whose argument is the empty text (hosts whose
// channel always carries a text send "" for "nothing"); any other text is refused.
class MessageRouter {
 public:
  using Handler = std::function<void(std::string_view argument)>;
  using NoArgumentHandler = std::function<void()>;

  // Registering a pair again replaces its handler.
  void Add(const std::string& object, const std::string& method, Handler handler);
  void AddNoArgument(const std::string& object, const std::string& method,
                     NoArgumentHandler handler);
  void Remove(const std::string& object, const std::string& method);
  void RemoveObject(const std::string& object);
  bool Has(const std::string& object, const std::string& method) const;

  // Runs the message's handler; true when it ran to the end.
  bool Dispatch(const HostMessage& message);

 private:
  struct Method {
    Handler withArgument;
    NoArgumentHandler withoutArgument;
  };
  std::map<std::string, std::map<std::string, Method, std::less<>>, std::less<>> objects_;
};

}  // namespace vesk
