#pragma once

#include <string>
#include <string_view>

// Texts cross the host boundary as UTF-8: a Java host's string conversion fails on anything
// else, so invalid bytes are stopped at the edge in both directions.
namespace vesk::utf8 {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool IsValid(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string Repaired(std::string_view text);

}  // namespace vesk::utf8
