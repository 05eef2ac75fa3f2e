#pragma once

#include <stdexcept>
#include <string>

namespace VeskEditEngine::Common {

// A message needs an interface that the active edit component does not offer (or no
// component is active). Raised by the scene controller; the message router logs it.
class InterfaceCastError : public std::runtime_error {
 public:
  explicit InterfaceCastError(const std::string& interfaceName)
      : std::runtime_error("the active edit component is not an " + interfaceName) {}
};

// The active component as `I`; raises when there is none or it lacks the interface.
template <class I, class Component>
I& RequireInterface(Component* component, const char* interfaceName) {
  I* result = component ? dynamic_cast<I*>(component) : nullptr;
  if (!result) throw InterfaceCastError(interfaceName);
  return *result;
}

}  // namespace VeskEditEngine::Common
