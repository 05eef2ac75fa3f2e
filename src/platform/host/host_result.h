#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/host/host_object.h"

namespace vesk {

// What a host method returned: nothing, a boolean, an integer or an object.
class HostResult {
 public:
  using Value = std::variant<std::monostate, bool, int32_t, HostObject>;

  HostResult() = default;
  static HostResult Bool(bool value) { return HostResult(Value(value)); }
  static HostResult Int(int32_t value) { return HostResult(Value(value)); }
  static HostResult Object(HostObject value) { return HostResult(Value(std::move(value))); }

  bool IsNothing() const { return std::holds_alternative<std::monostate>(value_); }
  const Value& value() const { return value_; }

  // The answer as the caller expects it; another kind raises HostCallError naming
  // `method` (the host method that answered).
  bool AsBool(std::string_view method = {}) const;
  int32_t AsInt(std::string_view method = {}) const;
  const HostObject& AsObject(std::string_view method = {}) const;

  bool operator==(const HostResult& other) const { return value_ == other.value_; }

 private:
  explicit HostResult(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace vesk
