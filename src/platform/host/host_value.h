#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vesk {

// One boxed argument of a host call: a 32-bit integer, a float, a boolean or a text.
// Build it from a value of exactly one of these types; std::string for texts.
using HostValue = std::variant<int32_t, float, bool, std::string>;

// A readable form that keeps the type visible: 7, 7f, true, "7".
std::string ToText(const HostValue& value);

}  // namespace vesk
