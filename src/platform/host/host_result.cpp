/*
 * Unwraps a host method's answer as the one type the caller expects, raising HostCallError for any
 * other.
 */
#include "platform/host/host_result.h"

#include <string>

#include "platform/host/host_call_error.h"

namespace vesk {
namespace {

// The indexes follow the order of alternatives in HostResult::Value, so reordering that variant
// means changing these cases too.
const char* KindName(const HostResult::Value& value) {
  switch (value.index()) {
    case 0: return "nothing";
    case 1: return "a boolean";
    case 2: return "an integer";
    default: return "an object";
  }
}

// Nothing is converted: AsInt("A.b") on a true answer raises "A.b returned a boolean, expected an
// integer".
template <class T>
const T& Expect(const HostResult::Value& value, std::string_view method, const char* expected) {
  if (const T* v = std::get_if<T>(&value)) return *v;
  std::string who = method.empty() ? std::string("host method") : std::string(method);
  throw HostCallError(who + " returned " + KindName(value) + ", expected " + expected);
}

}  // namespace

bool HostResult::AsBool(std::string_view method) const {
  return Expect<bool>(value_, method, "a boolean");
}

int32_t HostResult::AsInt(std::string_view method) const {
  return Expect<int32_t>(value_, method, "an integer");
}

// The reference points into this result and must not outlive it.
const HostObject& HostResult::AsObject(std::string_view method) const {
  return Expect<HostObject>(value_, method, "an object");
}

}  // namespace vesk
