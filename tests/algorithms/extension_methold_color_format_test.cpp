#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "algorithms/extension_methold.h"

namespace VeskEditEngine::Common {
namespace {

namespace EM = ExtensionMethold;

vesk::Color bytes(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

TEST(ExtensionMetholdColor, ColorGrammar) {
  struct Case {
    std::string_view text;
    std::optional<vesk::Color> expected;  // nothing: a parse failure
  };
  const Case cases[] = {
      {"", vesk::Color(0, 0, 0, 0)},
      {"#FF8000", bytes(255, 128, 0, 255)},
      {"0xFF8000", bytes(255, 128, 0, 255)},
      {"ff8000", bytes(255, 128, 0, 255)},
      {"#80FF0000", bytes(128, 255, 0, 0)},  // the alpha pair comes last
      {"#1A2B3C4", bytes(0x1A, 0x2B, 0x3C, 255)},     // 7 characters: opaque
      {"#1A2B3C4D5", bytes(0x1A, 0x2B, 0x3C, 255)},   // 9 characters: opaque
      {"##FF##80##00##", bytes(255, 128, 0, 255)},    // every "#" goes
      {"0x0xFF8000", bytes(255, 128, 0, 255)},        // every "0x" goes
      {"00xFF8000", bytes(0x0F, 0xF8, 0x00, 255)},    // "0x" inside: "0FF8000" is left
      {"# F0A0B", bytes(0x0F, 0x0A, 0x0B, 255)},      // white space inside a pair
      {"F 0A0B", bytes(0x0F, 0x0A, 0x0B, 255)},
      {"#FF8000\xC3\xA9", bytes(255, 128, 0, 255)},   // 7 characters, 8 bytes: still opaque
      {"#12", std::nullopt},
      {"#", std::nullopt},
      {"0X112233", std::nullopt},   // the upper-case prefix stays and is not hexadecimal
      {"0#x112233", std::nullopt},  // "0x" is removed before "#", so this "0x" stays
      {"#GG0000", std::nullopt},
      {"#  0000", std::nullopt},    // a pair of white space holds no digit
      {"#FF8000\xC3\xBF\xC3\xBF", std::nullopt},  // 8 characters: the alpha pair is not hex
      {"-10000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
    if (c.expected) {
      EXPECT_EQ(EM::ColorValue(c.text), *c.expected);
    } else {
      EXPECT_THROW(EM::ColorValue(c.text), ParseError);
    }
  }
}

TEST(ExtensionMetholdColor, ColorToHex) {
  struct Case {
    vesk::Color color;
    bool needAlpha;
    std::string_view expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{1, 0.5f, 0, 1}, false, "FF8000"},  // 127.5 rounds to the even 128
      {{1, 0.5f, 0, 1}, true, "FF8000FF"},
      {{0, 0, 0, 0}, true, "00000000"},
      {{1.5f, 2.5f, 0, 1}, false, "17E27E00"},  // 382.5 -> 382 and 637.5 -> 638: halves to even
      {{2, 0, 0, 1}, false, "1FE0000"},         // not clamped: three digits
      {{-1 / 255.0f, 0, 0, 1}, false, "FFFFFFFF0000"},  // negative: two's complement
      {{nan, 0, 0, 1}, false, "800000000000"},
      {bytes(0x12, 0xAB, 0x0C, 0x7F), true, "12AB0C7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected));
    EXPECT_EQ(EM::ColorToHex(c.color, c.needAlpha), c.expected);
  }
}

TEST(ExtensionMetholdColor, HexRoundTripsThroughColorValue) {
  for (int v = 0; v < 256; v += 5) {
    const vesk::Color c = bytes(v, 255 - v, (v * 7) % 256, (v * 3) % 256);
    std::string text = "#";
    text += EM::ColorToHex(c, true);
    EXPECT_EQ(EM::ColorValue(text), c) << v;
  }
}

TEST(ExtensionMetholdFormat, FloatToStringValue) {
  struct Case {
    float value;
    std::string_view expected;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {0.5f, "0.5"},
      {-2.25f, "-2.25"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {123456789.0f, "123456790"},
      {1e8f, "100000000"},
      {1e9f, "1E+09"},
      {-1.5e10f, "-1.5E+10"},
      {0.0001f, "0.0001"},
      {0.00012f, "0.00012"},
      {0.00001f, "1E-05"},
      {1.25e-7f, "1.25E-07"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected));
    EXPECT_EQ(EM::floatToStringValue(c.value), c.expected);
  }
}

TEST(ExtensionMetholdFormat, FloatTextReadsBackExactly) {
  // Walk the float line by large bit strides so every exponent is visited.
  for (uint32_t bits = 0; bits < 0x7F800000u; bits += 0x00012345u) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    for (float v : {value, -value}) {
      const std::string text = EM::floatToStringValue(v);
      const float back = EM::floatValue(text);
      EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
  }
}

}  // namespace
}  // namespace VeskEditEngine::Common
