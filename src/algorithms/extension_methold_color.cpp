#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algorithms/extension_methold.h"

namespace VeskEditEngine::Common::ExtensionMethold {
namespace {

constexpr bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One two-character hexadecimal pair; white space before or after its digits is allowed.
uint8_t hexPair(char first, char second, std::string_view text) {
  const char pair[2] = {first, second};
  size_t begin = 0, end = 2;
  while (begin < end && isWhite(pair[begin])) ++begin;
  while (end > begin && isWhite(pair[end - 1])) --end;
  int value = 0;
  if (begin == end) throw ParseError(text, "colour", "a colour pair holds no hexadecimal digit");
  for (size_t i = begin; i < end; ++i) {
    const int digit = hexDigit(pair[i]);
    if (digit < 0) throw ParseError(text, "colour", "not a hexadecimal digit");
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

// Channel * 255 rounded half to even; NaN and values outside 32 bits give INT32_MIN, the
// value a saturating-free conversion leaves on common hardware.
int32_t channelToInt(float channel) {
  const double scaled = static_cast<double>(channel * 255.0f);
  if (!(scaled >= -2147483648.0 && scaled < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  double rounded = std::floor(scaled);
  const double fraction = scaled - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  if (rounded >= 2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

void appendHex(std::string& out, int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto bits = static_cast<uint32_t>(value);  // negative values print their two's complement
  char buffer[8];
  int length = 0;
  do {
    buffer[length++] = kDigits[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  if (length < 2) buffer[length++] = '0';
  while (length > 0) out.push_back(buffer[--length]);
}

}  // namespace

vesk::Color ColorValue(std::string_view text) {
  if (text.empty()) return vesk::Color::clear();

  // Remove every "0x" (left to right, non-overlapping) and then every "#" in one pass;
  // only the first eight characters and the length of the cleaned text matter.
  std::array<char, 8> head{};
  size_t headSize = 0;
  size_t length = 0;  // in UTF-16 code units, as host texts are measured
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '0' && i + 1 < text.size() && text[i + 1] == 'x') {
      ++i;
      continue;
    }
    if (c == '#') continue;
    if (headSize < head.size()) head[headSize++] = static_cast<char>(c);
    if ((c & 0xC0) != 0x80) length += c >= 0xF0 ? 2 : 1;
  }
  if (length < 6)
    throw ParseError(text, "colour", "fewer than six characters after removing \"0x\" and \"#\"");

  const uint8_t r = hexPair(head[0], head[1], text);
  const uint8_t g = hexPair(head[2], head[3], text);
  const uint8_t b = hexPair(head[4], head[5], text);
  const uint8_t a = length == 8 ? hexPair(head[6], head[7], text) : 255;
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::string ColorToHex(vesk::Color color, bool needAlpha) {
  std::string out;
  out.reserve(needAlpha ? 8 : 6);
  appendHex(out, channelToInt(color.r));
  appendHex(out, channelToInt(color.g));
  appendHex(out, channelToInt(color.b));
  if (needAlpha) appendHex(out, channelToInt(color.a));
  return out;
}

}  // namespace VeskEditEngine::Common::ExtensionMethold
