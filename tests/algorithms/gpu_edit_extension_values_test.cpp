// Size fitting and value helpers of the texture utilities (no GL needed).
#include <gtest/gtest.h>

#include <vector>

#include "algorithms/edit_extension_methold.h"
#include "support/log_capture.h"

namespace VeskEditEngine {
namespace {

using vesk::Vector2;
using vesk::Vector2Int;
using Ext = EditExtensionMethold;

// Checks the static texture helpers on plain values: fitting a size to a side limit, turning float
// vectors into integer ones, luminance, byte counts as text and the texture format chosen for a
// render target format. Most tests run a table of inputs and expected results through one loop,
// with a trace or message naming the case that failed. The cases share no state, so their order
// does not matter.
TEST(EditExtensionSizes, FittingIntoALongerSideLimit) {
  const struct {
    Vector2 size;
    float maxLength;
    Vector2 fitted;
    Vector2Int truncated;
  } cases[] = {
      {{3000, 2000}, 1000, {1000, 666.6667f}, {1000, 666}},
      {{2000, 3000}, 1000, {666.6667f, 1000}, {666, 1000}},
      {{1080, 1920}, 960, {540, 960}, {540, 960}},
      {{1200, 1200}, 1000, {1000, 1000}, {1000, 1000}},  // a square is measured on its height
      {{500, 400}, 1000, {500, 400}, {500, 400}},         // fits: never scaled up
      {{1000, 700}, 1000, {1000, 700}, {1000, 700}},      // exactly at the limit
      {{10.5f, 3.25f}, 100, {10.5f, 3.25f}, {10, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " within " << c.maxLength);
    const Vector2 fitted = Ext::SizeWithMaxSideLength(c.size, c.maxLength);
    EXPECT_NEAR(fitted.x, c.fitted.x, 1e-3);
    EXPECT_NEAR(fitted.y, c.fitted.y, 1e-3);
    // The integer size drops the fraction instead of rounding it: 3000 x 2000 within 1000 scales
    // by a third, and 666.67 becomes 666, not 667.
    EXPECT_EQ(Ext::IntSizeWithMaxSideLength(c.size, c.maxLength), c.truncated);
  }
}

TEST(EditExtensionSizes, FixedLongerSideScalesUpAndDown) {
  const struct {
    Vector2 size, fitted;
  } cases[] = {
      {{300, 200}, {1000, 666.6667f}},
      {{200, 300}, {666.6667f, 1000}},
      {{4000, 1000}, {1000, 250}},
      {{500, 500}, {1000, 1000}},
      {{0, 0}, {0, 0}},  // nothing to scale, and no division by zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
    // The longer side is brought to 1000 whatever it was, so 300 x 200 grows by 10/3 to 1000 x
    // 666.67, where the limit in the test above would leave it alone.
    const Vector2 fitted = Ext::SizeWithFixedMaxSideLength(c.size, 1000);
    EXPECT_NEAR(fitted.x, c.fitted.x, 1e-3);
    EXPECT_NEAR(fitted.y, c.fitted.y, 1e-3);
  }
}

TEST(EditExtensionSizes, VectorConversions) {
  const struct {
    Vector2 v;
    Vector2Int rounded, floored;
  } cases[] = {
      {{2.5f, 3.5f}, {2, 4}, {2, 3}},  // halves go to the even neighbour
      {{-0.5f, -1.5f}, {0, -2}, {-1, -2}},
      {{666.67f, 0.49f}, {667, 0}, {666, 0}},
      {{1e20f, -1e20f}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}},  // saturates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y);
    EXPECT_EQ(Ext::ToVectorInt(c.v, true), c.rounded);
    // Without rounding the result is the floor, not a cut toward zero: -0.5 gives -1.
    EXPECT_EQ(Ext::ToVectorInt(c.v, false), c.floored);
  }
  EXPECT_EQ(Ext::ToVectorFloat({-3, 1920}), (Vector2{-3, 1920}));
}

TEST(EditExtensionValues, Luminance) {
  EXPECT_FLOAT_EQ(Ext::Luminance(vesk::Color::white()), 1.0f);
  EXPECT_FLOAT_EQ(Ext::Luminance({1, 0, 0, 0}), 0.299f);
  EXPECT_FLOAT_EQ(Ext::Luminance({0, 1, 0, 0}), 0.587f);
  // Alpha is 1 here and 0 for red and green, yet only the colour weight comes back, so alpha takes
  // no part.
  EXPECT_FLOAT_EQ(Ext::Luminance({0, 0, 1, 1}), 0.114f);
  EXPECT_FLOAT_EQ(Ext::Luminance({0.5f, 0.5f, 0.5f, 0}), 0.5f);
}

TEST(EditExtensionValues, MemorySizeText) {
  // The unit is picked from the byte count before rounding to two decimals, so 1048575, one byte
  // short of a megabyte, shows as 1024.00 KB and not 1.00 MB.
  const struct {
    size_t bytes;
    const char* text;
  } cases[] = {
      {1, "1.00 B"},
      {1023, "1023.00 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1152, "1.13 KB"},  // 1.125: the tie goes away from zero
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {5 * 1048576 + 1048576 / 4, "5.25 MB"},
      {0, "0.00 B"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes(c.bytes);
    EXPECT_EQ(Ext::MemorySize(bytes), c.text) << c.bytes << " bytes";
  }
}

TEST(EditExtensionValues, TextureFormatForARenderTargetFormat) {
  using vesk::RenderTextureFormat;
  using vesk::TextureFormat;
  const struct {
    RenderTextureFormat from;
    TextureFormat to;
    const char* logged;  // null: no log line
  } cases[] = {
      {RenderTextureFormat::ARGB32, TextureFormat::RGBA32, nullptr},
      {RenderTextureFormat::ARGBHalf, TextureFormat::RGBAHalf, nullptr},
      {RenderTextureFormat::ARGBFloat, TextureFormat::RGBAFloat, nullptr},
      {RenderTextureFormat::R8, TextureFormat::R8, nullptr},
      {RenderTextureFormat::RHalf, TextureFormat::RGBA32,
       "From Tavo :ExtensionMethold ConvertToTextureFormat, Unsupported RenderTextureFormat RHalf return .ARGB32 "},
      {RenderTextureFormat::RFloat, TextureFormat::RGBA32,
       "From Tavo :ExtensionMethold ConvertToTextureFormat, Unsupported RenderTextureFormat RFloat return .ARGB32 "},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, opened before the call, keeps one case's warning from
    // counting against the next.
    vesk::test::LogCapture log;
    EXPECT_EQ(Ext::ConvertToTextureFormat(c.from), c.to);
    if (c.logged) {
      // Comparing the whole list demands exactly one line with this exact text, down to its
      // trailing space.
      EXPECT_EQ(log.texts(), std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

}  // namespace
}  // namespace VeskEditEngine
