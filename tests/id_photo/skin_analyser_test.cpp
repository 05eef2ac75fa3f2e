#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "id_photo/algo_skin.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "support/gl_test_context.h"

namespace VeskCommomAlgo {
namespace {

using vesk::Color32;

constexpr int kSize = ALGO_Skin::kAnalysisSize;

// A 400 x 400 analysis picture: `inside` in the lower left quarter, `outside` elsewhere.
std::vector<Color32> Picture(Color32 inside, Color32 outside = {30, 60, 90, 255}) {
  std::vector<Color32> pixels(kSize * kSize, outside);
  for (int y = 0; y < kSize / 2; ++y) {
    for (int x = 0; x < kSize / 2; ++x) pixels[y * kSize + x] = inside;
  }
  return pixels;
}
constexpr vesk::Rect kQuarter{0, 0, 0.5f, 0.5f};

struct SkinRow {
  Color32 colour;
  bool skin;          // counted as skin (else the average falls back to all pixels)
  float yellowTurns;  // expected skinYellowAvg
  float redTurns;     // expected skinRedAvg
};

TEST(SkinAnalyserTest, AverageSkinColourAndHues) {
  const SkinRow rows[] = {
      {{200, 150, 100, 255}, true, 30 / 360.0f, 30 / 360.0f},    // yellowish: hue 30
      {{200, 100, 120, 255}, true, 348 / 360.0f, 348 / 360.0f},  // reddish: hue 348
      {{96, 41, 21, 255}, true, 16 / 360.0f, 16 / 360.0f},       // every limit just met
      {{96, 41, 20, 255}, false, 16 / 360.0f, 16 / 360.0f},      // blue one below its limit
      {{128, 128, 128, 255}, false, 0, 0},                       // grey: hue 0
  };
  for (const SkinRow& row : rows) {
    const auto pixels = Picture(row.colour);
    ALGO_Skin analyser(pixels, kSize, kSize, kQuarter);
    const SkinHueAndAvgStruct result = analyser.CalAvgSoftSkin();
    // The rectangle holds only this colour, so skin or not the average is the colour.
    EXPECT_EQ(result.skinAvgColor32, row.colour) << int(row.colour.b);
    EXPECT_NEAR(result.skinAvg.x, row.colour.r * 0.004f, 1e-4f);
    EXPECT_NEAR(result.skinAvg.z, row.colour.b * 0.004f, 1e-4f);
    EXPECT_NEAR(result.skinYellowAvg, row.yellowTurns, 1e-5f) << int(row.colour.b);
    EXPECT_NEAR(result.skinRedAvg, row.redTurns, 1e-5f) << int(row.colour.b);
    EXPECT_EQ(analyser.avgAndHue.skinAvgColor32, result.skinAvgColor32);

    // Beside other pixels, only skin pixels count.
    if (!row.skin) continue;
    auto mixed = pixels;
    for (int y = 0; y < kSize / 2; y += 2) {
      for (int x = 0; x < kSize / 2; ++x) mixed[y * kSize + x] = {20, 20, 20, 255};
    }
    EXPECT_EQ(ALGO_Skin(mixed, kSize, kSize, kQuarter).CalAvgSoftSkin().skinAvgColor32, row.colour);
  }
}

TEST(SkinAnalyserTest, RectanglesWithoutPixelsOrOutsideThePictureAreSafe) {
  const auto pixels = Picture({200, 150, 100, 255});
  ALGO_Skin empty(pixels, kSize, kSize, {0.2f, 0.2f, 0, 0});
  const SkinHueAndAvgStruct none = empty.CalAvgSoftSkin();
  EXPECT_EQ(none.skinAvgColor32, (Color32{0, 0, 0, 255}));
  EXPECT_EQ(none.skinYellowAvg, 0);
  // Only the part inside the picture is read.
  ALGO_Skin beyond(pixels, kSize, kSize, {-0.5f, -0.5f, 0.75f, 0.75f});
  EXPECT_EQ(beyond.CalAvgSoftSkin().skinAvgColor32, (Color32{200, 150, 100, 255}));
  // Sizes beyond any picture read all of it; a NaN corner reads from the origin.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (vesk::Rect huge : {vesk::Rect{0, 0, 1e30f, 1e30f}, vesk::Rect{nan, nan, 2, 2}}) {
    EXPECT_EQ(ALGO_Skin(pixels, kSize, kSize, huge).CalAvgSoftSkin().skinAvgColor32, (Color32{200, 150, 100, 255}));
  }
  // A picture that does not match its size leaves the analyser empty.
  ALGO_Skin broken(pixels, kSize, kSize + 1, kQuarter);
  EXPECT_TRUE(broken.empty());
  EXPECT_EQ(broken.CalAvgImageLight().LWAvg, 0);
}

struct AdjustRow {
  Color32 average;
  vesk::Vector3 r, g, b;
};

TEST(SkinAnalyserTest, ColourCorrectionRows) {
  const AdjustRow rows[] = {
      // Red largest: the target is hue 20 at S = 12750 / V, here (200, 167, 150).
      {{200, 150, 120, 255}, {1, 0, 0}, {0.085f, 0.9575f, -0.0425f}, {0.15f, -0.075f, 0.925f}},
      // Grey: the target is the grey itself.
      {{128, 128, 128, 255}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // No red at all cannot be scaled by red: the identity.
      {{0, 100, 50, 255}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const AdjustRow& row : rows) {
    const auto pixels = Picture(row.average);
    ALGO_Skin analyser(pixels, kSize, kSize, kQuarter);
    analyser.CalAvgSoftSkin();
    const SkinColorAdjustStruct m = analyser.CalSkinColorAdjust();
    const vesk::Vector3 got[] = {m.R_Adjust, m.G_Adjust, m.B_Adjust}, want[] = {row.r, row.g, row.b};
    for (int i = 0; i < 3; ++i) {
      // Bytes truncated on the way through HSV move the rows by a few thousandths.
      EXPECT_NEAR(got[i].x, want[i].x, 0.01f) << int(row.average.r) << " row " << i;
      EXPECT_NEAR(got[i].y, want[i].y, 0.01f) << int(row.average.r) << " row " << i;
      EXPECT_NEAR(got[i].z, want[i].z, 0.01f) << int(row.average.r) << " row " << i;
    }
    EXPECT_EQ(analyser.skinColorAdjust.G_Adjust.y, m.G_Adjust.y);
  }
}

TEST(SkinAnalyserTest, BlackAverageGivesZerosAndKeepsTheStoredRows) {
  const auto pixels = Picture({200, 150, 120, 255});
  ALGO_Skin analyser(pixels, kSize, kSize, kQuarter);
  analyser.CalAvgSoftSkin();
  const SkinColorAdjustStruct before = analyser.CalSkinColorAdjust();
  analyser.avgAndHue.skinAvgColor32 = {0, 0, 0, 255};
  const SkinColorAdjustStruct black = analyser.CalSkinColorAdjust();
  for (const vesk::Vector3 row : {black.R_Adjust, black.G_Adjust, black.B_Adjust}) {
    EXPECT_EQ(row.x, 0);
    EXPECT_EQ(row.y, 0);
    EXPECT_EQ(row.z, 0);
  }
  EXPECT_EQ(analyser.skinColorAdjust.B_Adjust.x, before.B_Adjust.x);
}

TEST(SkinAnalyserTest, LogAverageBrightnessIsTheGeometricMean) {
  // Half the picture at 50, half at 200: the log average is 100, not the mean 125.
  std::vector<Color32> pixels(kSize * kSize, Color32{50, 50, 50, 255});
  for (int i = 0; i < kSize * kSize / 2; ++i) pixels[i] = {200, 200, 200, 255};
  ALGO_Skin analyser(pixels, kSize, kSize, kQuarter);
  const LightAdjustStruct light = analyser.CalAvgImageLight();
  EXPECT_NEAR(light.LWAvg, 100 / 255.0f, 2.0f / 255);
  EXPECT_NEAR(light.LWMax, 200 / 255.0f, 1.5f / 255);
  EXPECT_EQ(analyser.lightAdjust.LWAvg, light.LWAvg);

  analyser.Dispose();
  EXPECT_TRUE(analyser.empty());
  EXPECT_EQ(analyser.texture, nullptr);
}

class SkinAnalyserGlTest : public vesk::test::GlTest {};

TEST_F(SkinAnalyserGlTest, ReadsTheWholePictureSquashedIntoTheSquare) {
  // A wide picture: skin in its lower half, blue above. The analysis square keeps that
  // layout, bottom row first.
  vesk::Texture2D picture(800, 200);
  std::vector<Color32> pixels(800 * 200, Color32{40, 60, 200, 255});
  for (int i = 0; i < 800 * 100; ++i) pixels[i] = {210, 160, 120, 255};
  picture.SetPixels32(pixels);
  picture.Apply();
  vesk::RenderTexture* active = vesk::RenderTexture::active();
  ALGO_Skin analyser(&picture, {0.25f, 0.0f, 0.5f, 0.25f});
  ASSERT_FALSE(analyser.empty());
  EXPECT_EQ(analyser.orgWidth, kSize);
  EXPECT_EQ(analyser.orgHight, kSize);
  EXPECT_EQ(analyser.faceRect, (vesk::Rect{100, 0, 200, 100}));
  ASSERT_NE(analyser.texture, nullptr);
  EXPECT_EQ(analyser.texture->width(), kSize);
  EXPECT_EQ(analyser.orgColors[10 * kSize + 10], (Color32{210, 160, 120, 255}));
  EXPECT_EQ(analyser.orgColors[390 * kSize + 10], (Color32{40, 60, 200, 255}));
  EXPECT_EQ(analyser.CalAvgSoftSkin().skinAvgColor32, (Color32{210, 160, 120, 255}));
  EXPECT_EQ(vesk::RenderTexture::active(), active);  // the active target is put back

  ALGO_Skin none(static_cast<vesk::Texture*>(nullptr), kQuarter);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace VeskCommomAlgo
