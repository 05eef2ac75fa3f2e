#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "algorithms/parse_error.h"
#include "algorithms/text_pieces.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

// The text grammars of every host argument, and the number-to-text conversions that go
// back to the host. Numbers always use the en-US conventions whatever the process locale:
// nothing here reads the C or C++ global locale.
//
// Parse failures raise ParseError; empty text is not a failure (see each function).
namespace VeskEditEngine::Common::ExtensionMethold {

// The fixed number conventions used by every parse and format below.
struct NumberCulture {
  std::string_view name;
  char decimalSeparator;
  char groupSeparator;
};
inline constexpr NumberCulture EN_US_Culture{"en-US", '.', ','};

// Float text: [white][sign]digits[.digits][(e|E)[sign]digits][white], with "," group
// separators allowed (and ignored) among the integer digits. Empty text gives NaN.
// Magnitudes beyond the type's range give infinity, below it zero.
float floatValue(std::string_view text);
// As floatValue, in double precision.
double doubleValue(std::string_view text);
// Integer text: [white][sign]digits[white], signed 32-bit. Empty text gives 0.
int32_t intValue(std::string_view text);

// List texts: cut at every ","; pieces are not trimmed and empty pieces count. Pieces past
// the ones needed are ignored; with fewer pieces the result is all zero and nothing is
// parsed.
vesk::Vector2 vector2Value(std::string_view text);
vesk::Vector2Int vector2IntValue(std::string_view text);
vesk::Vector3 vector3Value(std::string_view text);
vesk::Vector3Int vector3IntValue(std::string_view text);
vesk::Vector4 vector4Value(std::string_view text);
// x, y, width, height, each read as double text and narrowed.
vesk::Rect rectValue(std::string_view text);

// Hexadecimal colour "RRGGBB" or "RRGGBBAA", every "0x" and then every "#" removed first.
// Empty text gives transparent black; alpha is 255 unless the cleaned text has exactly
// eight characters.
vesk::Color ColorValue(std::string_view text);

// Shortest text that reads back to the same float, in the general format: plain digits
// for decimal exponents -4..8, otherwise "d.dddE+XX"; "NaN", "Infinity", "-Infinity".
std::string floatToStringValue(float value);
// "(x, y)" with each number as floatToStringValue writes it.
std::string Vector2ToText(vesk::Vector2 value);
// Upper-case hex of each channel times 255, rounded half to even, at least two digits per
// channel; not clamped (above 1 gives three digits, negative gives eight).
std::string ColorToHex(vesk::Color color, bool needAlpha);

}  // namespace VeskEditEngine::Common::ExtensionMethold
