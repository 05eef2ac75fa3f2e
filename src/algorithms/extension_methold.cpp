/*
 * Converts text to numbers, vectors and rectangles, and floats back to text. Real numbers pass
 * through two stages: scanReal decides whether the text is valid and notes its rough size, then
 * parseReal strips group separators and lets std::from_chars compute the value. List functions cut
 * the text at commas and hand each piece to the matching scalar parser, so a piece follows the
 * same rules as a lone number. There is no mutable shared state, so calls may come in any order.
 */
#include "algorithms/extension_methold.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace VeskEditEngine::Common::ExtensionMethold {
namespace {

// The range covers tab, line feed, vertical tab, form feed and carriage return. std::isspace would
// depend on the C locale and is undefined for negative char values.
constexpr bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A validated float text, ready for std::from_chars.
struct RealText {
  std::string_view number;  // optional '-', digits, '.', exponent; no '+', may hold ','
  bool hasGroups = false;
  // Decimal exponent of the first significant digit (value ~ 10^magnitude), used to tell
  // overflow from underflow; meaningless when the digits are all zero.
  int64_t magnitude = 0;
};

// Checks the float grammar; false when `text` breaks it.
bool scanReal(std::string_view text, RealText& out) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && isWhite(text[i])) ++i;
  size_t numberStart = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    // std::from_chars accepts a leading minus but not a plus, so the plus is left out of the
    // number.
    if (text[i] == '+') numberStart = i + 1;
    ++i;
  }
  int64_t intDigits = 0;       // significant digits before the point
  int64_t leadingZeros = 0;    // zeros after the point before the first significant digit
  bool anyDigit = false;
  bool significant = false;
  while (i < n) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      // Leading zeros do not count: "0012" has two significant digits.
      if (c != '0') significant = true;
      if (significant) ++intDigits;
    } else if (c == EN_US_Culture.groupSeparator && anyDigit) {
      // Group sizes are not checked, so "1,2,,3" reads as 123. A separator before the first digit
      // ends the loop and the text is rejected.
      out.hasGroups = true;
    } else {
      break;
    }
    ++i;
  }
  // Digits may be absent on one side of the point: "5." and ".5" pass, while "." fails the digit
  // check below.
  if (i < n && text[i] == EN_US_Culture.decimalSeparator) {
    ++i;
    while (i < n && isDigit(text[i])) {
      anyDigit = true;
      if (!significant) {
        if (text[i] != '0') significant = true;
        else ++leadingZeros;
      }
      ++i;
    }
  }
  if (!anyDigit) return false;
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An exponent mark must be followed by a digit, so "1e" fails as a whole instead of reading as
    // 1.
    if (i >= n || !isDigit(text[i])) return false;
    while (i < n && isDigit(text[i])) {
      // Growth stops at ten digits, which keeps the sum within 64 bits; the value only feeds the
      // magnitude.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  const size_t numberEnd = i;
  while (i < n && isWhite(text[i])) ++i;
  if (i != n) return false;
  out.number = text.substr(numberStart, numberEnd - numberStart);
  // "123.4" has three integer digits and gives 2; "0.001" has two zeros after the point and gives
  // -3. The written exponent is then added, so "0.001e5" gives 2.
  out.magnitude = (intDigits > 0 ? intDigits - 1 : -leadingZeros - 1) + exponent;
  return true;
}

template <class Real>
Real parseReal(std::string_view text, std::string_view grammar) {
  if (text.empty()) return std::numeric_limits<Real>::quiet_NaN();
  RealText scanned;
  if (!scanReal(text, scanned)) throw ParseError(text, grammar);

  std::string_view number = scanned.number;
  // Group separators are rare; strip them into a buffer (on the heap only for huge texts).
  std::array<char, 128> local;
  // Both buffers live outside the block below because number may point into one of them until
  // from_chars has finished.
  std::string heap;
  if (scanned.hasGroups) {
    // Stripping only shortens the text, so a buffer of the original length is enough.
    char* out = local.data();
    if (number.size() > local.size()) {
      heap.resize(number.size());
      out = heap.data();
    }
    size_t len = 0;
    for (char c : number)
      if (c != EN_US_Culture.groupSeparator) out[len++] = c;
    number = std::string_view(out, len);
  }

  Real value{};
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                         std::chars_format::general);
  // from_chars reports the same error for too large and too small and leaves value untouched, so
  // the scanned magnitude decides: "1e999" becomes infinity, "-1e-999" becomes negative zero.
  if (ec == std::errc::result_out_of_range) {
    const bool negative = number.front() == '-';
    const Real magnitude = scanned.magnitude > 0 ? std::numeric_limits<Real>::infinity() : Real(0);
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc() || end != number.data() + number.size()) throw ParseError(text, grammar);
  return value;
}

// Reads the first N pieces of a list text with `parse`, or returns all zero when the text
// has fewer than N pieces.
template <size_t N, class Value, class Parse>
std::array<Value, N> parseList(std::string_view text, std::string_view what, Parse parse) {
  std::array<std::string_view, N> pieces;
  size_t found = 0;
  for (std::string_view piece : TextPieces(text, ',')) {
    pieces[found++] = piece;
    // Stopping here keeps the write inside the array and leaves surplus pieces unparsed: "1,2,x"
    // is a valid two-part list.
    if (found == N) break;
  }
  std::array<Value, N> values{};
  if (found < N) return values;
  for (size_t i = 0; i < N; ++i) {
    try {
      // Empty pieces follow the scalar rule: in "1,,3" the middle one is NaN for floats and 0 for
      // integers.
      values[i] = parse(pieces[i]);
    } catch (const ParseError& e) {
      // The error is raised again with the whole list text and a piece number counted from 1, so
      // "1,abc" names piece 2.
      throw ParseError(text, what, "piece " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return values;
}

}  // namespace

float floatValue(std::string_view text) { return parseReal<float>(text, "float"); }

double doubleValue(std::string_view text) { return parseReal<double>(text, "double"); }

int32_t intValue(std::string_view text) {
  if (text.empty()) return 0;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && isWhite(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digitsStart = i;
  int64_t value = 0;
  bool overflow = false;
  while (i < n && isDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    // The cap is 2^31, not 2^31 - 1, so "-2147483648" still parses. The flag is needed because
    // "-2147483649" is capped to 2^31 and, once negated, would look like a valid minimum.
    if (value > int64_t{1} << 31) {
      overflow = true;
      value = int64_t{1} << 31;  // keep accumulating without wrapping
    }
    ++i;
  }
  // A lone sign or only white space fails here; only a truly empty text gives 0.
  if (i == digitsStart) throw ParseError(text, "integer");
  while (i < n && isWhite(text[i])) ++i;
  if (i != n) throw ParseError(text, "integer");
  if (negative) value = -value;
  if (overflow || value > std::numeric_limits<int32_t>::max() ||
      value < std::numeric_limits<int32_t>::min())
    throw ParseError(text, "integer", "outside the signed 32-bit range");
  return static_cast<int32_t>(value);
}

vesk::Vector2 vector2Value(std::string_view text) {
  const auto v = parseList<2, float>(text, "vector2", floatValue);
  return {v[0], v[1]};
}

vesk::Vector2Int vector2IntValue(std::string_view text) {
  const auto v = parseList<2, int32_t>(text, "vector2Int", intValue);
  return {v[0], v[1]};
}

vesk::Vector3 vector3Value(std::string_view text) {
  const auto v = parseList<3, float>(text, "vector3", floatValue);
  return {v[0], v[1], v[2]};
}

vesk::Vector3Int vector3IntValue(std::string_view text) {
  const auto v = parseList<3, int32_t>(text, "vector3Int", intValue);
  return {v[0], v[1], v[2]};
}

vesk::Vector4 vector4Value(std::string_view text) {
  const auto v = parseList<4, float>(text, "vector4", floatValue);
  return {v[0], v[1], v[2], v[3]};
}

vesk::Rect rectValue(std::string_view text) {
  // Rounding to double and then to float can, in rare cases, differ in the last bit from
  // floatValue.
  const auto v = parseList<4, double>(text, "rect", doubleValue);
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
          static_cast<float>(v[3])};
}

std::string floatToStringValue(float value) {
  // These must return early: to_chars writes them without an exponent, and the search for 'e'
  // below relies on one.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

  // Shortest round-trip digits and decimal exponent, from "d.ddde±XX".
  std::array<char, 32> sci;
  const auto result = std::to_chars(sci.data(), sci.data() + sci.size(), value,
                                    std::chars_format::scientific);
  const std::string_view text(sci.data(), static_cast<size_t>(result.ptr - sci.data()));
  const size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  // Drops sign and point: "-1.25e+02" leaves "125" with exponent 2.
  for (char c : text.substr(0, e))
    if (isDigit(c)) digits.push_back(c);
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  if (digits == "0") exponent = 0;

  std::string out;
  if (negative) out.push_back('-');
  // Scientific once the number needs more than nine integer places or has four or more
  // zeros after the point, as the general format does for single precision.
  const int scale = exponent + 1;  // value = 0.digits * 10^scale
  // 1e9 has scale 10 and prints "1E+09"; 0.0001 has scale -3 and stays plain, while 0.00001 prints
  // "1E-05".
  if (scale > 9 || scale < -3) {
    out.push_back(digits[0]);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    const int magnitude = std::abs(exponent);
    out.append(exponent < 0 ? "E-" : "E+");
    if (magnitude < 10) out.push_back('0');
    out.append(std::to_string(magnitude));
    return out;
  }
  if (scale > 0) {
    // Places beyond the shortest digits are filled with zeros, so 123456789, stored as 123456792,
    // prints "123456790".
    for (int i = 0; i < scale; ++i) out.push_back(i < static_cast<int>(digits.size()) ? digits[i] : '0');
    if (static_cast<int>(digits.size()) > scale) out.append(".").append(digits, scale);
  } else {
    // For 0.0125 the digits are "125" and scale is -1, so one zero goes in after the point.
    out.append("0.").append(static_cast<size_t>(-scale), '0').append(digits);
  }
  return out;
}

// Appended piece by piece: "(" + std::string&& trips a false -Wrestrict in GCC 12.
std::string Vector2ToText(vesk::Vector2 value) {
  std::string text = "(";
  text.append(floatToStringValue(value.x)).append(", ").append(floatToStringValue(value.y)).append(")");
  return text;
}

}  // namespace VeskEditEngine::Common::ExtensionMethold
