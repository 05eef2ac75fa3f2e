/*
 * Checks the vector helpers, the colour space conversions and the MD5 digest against results
 * worked out by hand or published as known digests. The tests share no state, so they can run in
 * any order or alone. Tables of inputs and results carry the bulk of the cases, and the streamed
 * text after a check names the row that failed. Several rows hold behaviour at the edges, such as
 * NaN, truncated hues and out-of-range sectors, so a change in rounding or clamping shows up here
 * even when ordinary inputs still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "algorithms/algo_color_space.h"
#include "algorithms/cryptogram.h"
#include "algorithms/extension_methold_geometry.h"

namespace {

namespace EM = VeskEditEngine::Common::ExtensionMethold;
using VeskCommomAlgo::ALGO_ColorSpace;
using VeskCommomAlgo::HSVColor;
using vesk::Vector2;

TEST(ExtensionMetholdGeometry, SwizzlesAndProducts) {
  EXPECT_EQ(EM::xy(vesk::Vector3(1, 2, 3)), Vector2(1, 2));
  EXPECT_EQ(EM::xy(vesk::Vector4(1, 2, 3, 4)), Vector2(1, 2));
  EXPECT_EQ(EM::zw(vesk::Vector4(1, 2, 3, 4)), Vector2(3, 4));
  EXPECT_EQ(EM::xyz(vesk::Vector4(1, 2, 3, 4)), vesk::Vector3(1, 2, 3));
  EXPECT_EQ(EM::MultipliedBy({2, -3}, {4, 0.5f}), Vector2(8, -1.5f));
  EXPECT_FLOAT_EQ(EM::DistanceOfPoint({1, 1}, {4, 5}), 5);
}

// The distance is to the infinite line through start and end, not to the segment. In the last row
// the line is x + y = 1, whose distance from the origin is 1 / sqrt(2), or sqrt(0.5).
TEST(ExtensionMetholdGeometry, DistanceToTheWholeLine) {
  struct Case {
    Vector2 point, start, end;
    float expected;
  };
  const Case cases[] = {
      {{0, 1}, {0, 0}, {2, 0}, 1},
      {{5, 0}, {0, 0}, {2, 0}, 0},  // beyond the segment's end, on the line
      {{-3, -4}, {0, 0}, {2, 0}, 4},
      {{0, 0}, {1, 0}, {0, 1}, std::sqrt(0.5f)},
  };
  for (const auto& c : cases) EXPECT_NEAR(EM::DistanceOfSegDist(c.point, c.start, c.end), c.expected, 1e-6f);
  // With start equal to end there is no direction to measure against. The result is expected to be
  // infinite or NaN, so callers have to rule that case out themselves.
  EXPECT_FALSE(std::isfinite(EM::DistanceOfSegDist({1, 1}, {2, 2}, {2, 2})));
}

// The two helpers use different units: AngleOfVector returns radians, while RotateWithPoint takes
// degrees.
TEST(ExtensionMetholdGeometry, AnglesAndRotation) {
  const float pi = std::numbers::pi_v<float>;
  EXPECT_NEAR(EM::AngleOfVector({1, 0}, {0, 3}), pi / 2, 1e-6f);
  EXPECT_EQ(EM::AngleOfVector({1, 0}, {3, 0}), 0);
  // Rounding can push the cosine of parallel vectors just past 1; that is still angle 0.
  for (float k : {2.0f, 3.0f, 7.0f, 0.1f}) {
    // The tolerance is loose because arc cosine is very steep near 1: a cosine that is off by 6e-8
    // already gives an angle of about 3.5e-4.
    EXPECT_NEAR(EM::AngleOfVector({1, 1}, {k, k}), 0, 1e-3f) << k;
    EXPECT_NEAR(EM::AngleOfVector({0.3f, 0.7f}, {-0.3f * k, -0.7f * k}), pi, 1e-3f) << k;
  }
  EXPECT_NEAR(EM::AngleOfVector({1, 0}, {-1, 0}), pi, 1e-6f);
  // A zero vector has no direction, and the helper reports that as NaN rather than as angle 0.
  EXPECT_TRUE(std::isnan(EM::AngleOfVector({0, 0}, {1, 0})));

  // The offset from the pivot is (1, 0). A quarter turn makes it (0, 1), and adding the pivot back
  // gives (1, 2).
  const Vector2 turned = EM::RotateWithPoint({2, 1}, {1, 1}, 90);  // counter-clockwise, y up
  EXPECT_NEAR(turned.x, 1, 1e-6f);
  EXPECT_NEAR(turned.y, 2, 1e-6f);
  const Vector2 back = EM::RotateWithPoint({3, 4}, {0, 0}, -180);
  EXPECT_NEAR(back.x, -3, 1e-5f);
  EXPECT_NEAR(back.y, -4, 1e-5f);
}

TEST(ExtensionMetholdGeometry, ClampsAndLookUps) {
  EXPECT_EQ(EM::CLAMP0255(-5), 0);
  EXPECT_EQ(EM::CLAMP0255(300), 255);
  EXPECT_EQ(EM::CLAMP0255(17), 17);
  // Float arguments keep their fraction inside the range, as 12.25 below shows, so the float form
  // must not pass through an integer.
  EXPECT_EQ(EM::CLAMP0255(-0.5f), 0.0f);
  EXPECT_EQ(EM::CLAMP0255(255.5f), 255.0f);
  EXPECT_EQ(EM::CLAMP0255(12.25f), 12.25f);

  const std::map<std::string, float> dict{{"a", 1.5f}};
  EXPECT_EQ(EM::valueOfKey(dict, std::string("a"), 9.0f), 1.5f);
  EXPECT_EQ(EM::valueOfKey(dict, std::string("b"), 9.0f), 9.0f);
}

bool sameColor(vesk::Color32 a, vesk::Color32 b) { return a == b; }

// Hue is in degrees, saturation and value run from 0 to 255, and fractions are cut off. For (255,
// 0, 128) the hue is 60 * (0 - 128) / 255 = -30.1, plus 360 = 329.9, stored as 329. For (200, 100,
// 100) the saturation is 255 * 100 / 200 = 127.5, stored as 127.
TEST(AlgoColorSpace, RgbToHsv) {
  struct Case {
    vesk::Color32 rgb;
    HSVColor hsv;
  };
  const Case cases[] = {
      {{255, 0, 0, 7}, {0, 255, 255}},  // alpha is ignored
      {{255, 0, 128, 255}, {329, 255, 255}},  // the +360 branch, truncated
      {{255, 255, 0, 255}, {60, 255, 255}},
      {{0, 255, 0, 255}, {120, 255, 255}},
      {{0, 0, 255, 255}, {240, 255, 255}},
      {{255, 0, 255, 255}, {300, 255, 255}},
      {{128, 128, 128, 255}, {0, 0, 128}},
      {{0, 0, 0, 255}, {0, 0, 0}},
      {{200, 100, 100, 255}, {0, 127, 200}},  // max is red with g == b: hue stays 0
  };
  for (const auto& c : cases) {
    const HSVColor got = ALGO_ColorSpace::RgbToHsv(c.rgb);
    EXPECT_EQ(got, c.hsv) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b) << " -> " << got.H
                          << "," << got.S << "," << got.V;
  }
}

// The hue is divided by 60 to choose a sector, and a sector outside the circle gives black: 420 /
// 60 = 7. With saturation 0 the hue plays no part, and the low byte of V fills the three channels:
// 300 - 256 = 44.
TEST(AlgoColorSpace, HsvToRgb) {
  struct Case {
    HSVColor hsv;
    vesk::Color32 rgb;
  };
  const Case cases[] = {
      {{0, 255, 255}, {255, 0, 0, 255}},
      {{120, 255, 255}, {0, 255, 0, 255}},
      {{240, 255, 255}, {0, 0, 255, 255}},
      {{60, 255, 255}, {255, 255, 0, 255}},
      {{0, 0, 200}, {200, 200, 200, 255}},  // grey for any hue
      {{90, 0, 200}, {200, 200, 200, 255}},
      {{-400, 0, 200}, {200, 200, 200, 255}},
      {{0, 0, 300}, {44, 44, 44, 255}},  // grey keeps the low byte of V
      {{-60, 255, 255}, {0, 0, 0, 255}},  // sector -1
      {{420, 255, 255}, {0, 0, 0, 255}},  // sector 7
      // Hues in (-60, 0) truncate to sector 0; the negative fraction wraps the green
      // channel: -127.5 + 255.
      {{-30, 255, 255}, {255, 127, 0, 255}},
  };
  for (const auto& c : cases) {
    const vesk::Color32 got = ALGO_ColorSpace::HsvToRgb(c.hsv);
    EXPECT_TRUE(sameColor(got, c.rgb)) << c.hsv.H << "," << c.hsv.S << "," << c.hsv.V << " -> " << int(got.r)
                                       << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
  }
  // Hue 360 is taken as 359 and not wrapped to 0, so the top of a hue slider stays inside the last
  // sector.
  EXPECT_TRUE(sameColor(ALGO_ColorSpace::HsvToRgb({360, 255, 255}), ALGO_ColorSpace::HsvToRgb({359, 255, 255})));
  // Absurd saturation and value stay bounded and terminate.
  const vesk::Color32 wild = ALGO_ColorSpace::HsvToRgb({100, 2000000000, 2000000000});
  EXPECT_EQ(wild.a, 255);
}

// One degree of hue moves a channel by 255 / 60 = 4.25 levels, so bytes can hold the hue closely,
// and two degrees cover the truncation in both directions. The difference is not wrapped at 360:
// hue 0 coming back as 359 would fail.
TEST(AlgoColorSpace, HueSurvivesARoundTrip) {
  for (int hue = 0; hue < 360; ++hue) {
    const HSVColor back = ALGO_ColorSpace::RgbToHsv(ALGO_ColorSpace::HsvToRgb({hue, 255, 255}));
    EXPECT_LE(std::abs(back.H - hue), 2) << hue;
    EXPECT_EQ(back.V, 255) << hue;
    EXPECT_GE(back.S, 250) << hue;
  }
}

TEST(Cryptogram, MD5KnownDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      // RFC 1321, appendix A.5.
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Padding boundaries (one or two final blocks) and UTF-8 text.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "a7bac2239fcdcb3a067903d8077c4a07"},
  };
  // MD5 adds one marker byte and an eight-byte length. A text of 55 bytes just fills a 64-byte
  // block, 55 + 1 + 8 = 64, while 56 bytes need a second one. The length is printed because it
  // tells the padding rows apart.
  for (const auto& c : cases) EXPECT_EQ(VeskCameraEngine::Cryptogram::MD5(c.text), c.digest) << c.text.size();
}

}  // namespace
