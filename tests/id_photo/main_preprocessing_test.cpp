// Levels preprocessing: the measured tonal range, the automatic levels and the red-cast
// removal written back into the source picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/level_range.h"
#include "main_test_fixture.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "support/log_capture.h"

namespace idphoto_test {
namespace {

using VeskEditEngine::IDPhoto::CalculateLevelRange;
using VeskEditEngine::IDPhoto::IDPhotoPreprocessing;
using VeskEditEngine::IDPhoto::LevelRange;
using VeskEditEngine::IDPhoto::LevelRangeFromPixels;

std::vector<vesk::Color32> Grey(size_t count, uint8_t v) { return std::vector<vesk::Color32>(count, {v, v, v, 255}); }

struct GreyCase {
  uint8_t v;
  int32_t minA, maxA;
};

class UniformGrey : public testing::TestWithParam<GreyCase> {};

TEST_P(UniformGrey, WidensColourPairsAndSplitsLuminanceAtTheMiddle) {
  const LevelRange r = LevelRangeFromPixels(Grey(2000, GetParam().v));
  // (v, v) is too narrow to stretch: every colour pair becomes 0..255.
  EXPECT_EQ(r.MinR, 0);
  EXPECT_EQ(r.MaxR, 255);
  EXPECT_EQ(r.MinB, 0);
  EXPECT_EQ(r.MaxG, 255);
  EXPECT_EQ(r.MinA, GetParam().minA);
  EXPECT_EQ(r.MaxA, GetParam().maxA);
}

INSTANTIATE_TEST_SUITE_P(Values, UniformGrey,
                         testing::Values(GreyCase{1, 1, 255}, GreyCase{100, 100, 255}, GreyCase{127, 127, 255},
                                         GreyCase{128, 0, 255}, GreyCase{129, 0, 129}, GreyCase{254, 0, 254}));

TEST(LevelRange, IsTheRoundedUpMeanOfTheDarkestAndBrightestPercent) {
  // 1000 pixels: threshold 10. Five at 10, five at 21 in red; the rest mid grey.
  std::vector<vesk::Color32> pixels = Grey(990, 128);
  for (int i = 0; i < 5; ++i) pixels.push_back({10, 128, 128, 255});
  for (int i = 0; i < 5; ++i) pixels.push_back({21, 128, 128, 255});
  for (int i = 0; i < 10; ++i) pixels.push_back({250, 128, 128, 255});
  const LevelRange r = LevelRangeFromPixels(pixels);
  EXPECT_EQ(r.MinR, 16);  // ceil((5 * 10 + 5 * 21) / 10) = ceil(15.5)
  EXPECT_EQ(r.MaxR, 250);
  EXPECT_EQ(r.MinG, 0);   // green (128, 128) is too narrow
  EXPECT_EQ(r.MaxG, 255);

  // Fewer than ten pixels never reach the threshold: the range stays a no-op.
  EXPECT_EQ(LevelRangeFromPixels(Grey(9, 40)), LevelRange{});
  // A top percent at luminance 128 or below keeps MaxA 255 (bin 128 is not looked at).
  std::vector<vesk::Color32> dark = Grey(1000, 20);
  for (int i = 0; i < 20; ++i) dark.push_back({128, 128, 128, 255});
  EXPECT_EQ(LevelRangeFromPixels(dark).MaxA, 255);
}

TEST(LevelRange, ColoursAreTheLevelsOver255) {
  LevelRange r;
  r.MinR = 51, r.MaxG = 102, r.MinA = 255;
  EXPECT_FLOAT_EQ(r.MinRGBA().r, 0.2f);
  EXPECT_FLOAT_EQ(r.MinRGBA().a, 1.0f);
  EXPECT_FLOAT_EQ(r.MaxRGBA().g, 0.4f);
}

class PreprocessingTest : public vesk::test::GlTest {};

// Channels between 60 and 190, with a gradient so every level is present.
vesk::Image NarrowPicture(int width, int height) {
  vesk::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = uint8_t(60 + 130 * x / (width - 1));
      p[1] = uint8_t(60 + 130 * y / (height - 1));
      p[2] = uint8_t(60 + 65 * (x + y) / (width + height - 2));
      p[3] = 255;
    }
  }
  return image;
}

TEST_F(PreprocessingTest, MeasuresOnTheGpuWhatThePixelsGive) {
  const vesk::Image picture = NarrowPicture(200, 150);
  const auto target = TargetFromImage(picture);
  std::vector<vesk::Color32> pixels(size_t(picture.width) * picture.height);
  std::memcpy(pixels.data(), picture.rgba.data(), picture.rgba.size());
  EXPECT_EQ(CalculateLevelRange(*target, 300), LevelRangeFromPixels(pixels));
}

// Hue in degrees (HSV); chroma below 1/255 has none and gives -1.
float Hue(const uint8_t* p) {
  const float r = p[0], g = p[1], b = p[2];
  const float hi = std::max({r, g, b}), chroma = hi - std::min({r, g, b});
  if (chroma < 1) return -1;
  float h = hi == r ? std::fmod((g - b) / chroma + 6, 6.0f) : hi == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
  return h * 60;
}

float HueShift(const uint8_t* a, const uint8_t* b) {
  const float d = std::fabs(Hue(a) - Hue(b));
  return std::min(d, 360 - d);
}

// Patches of the given colours side by side, each 16 pixels wide, over the whole height.
vesk::Image Patches(const std::vector<vesk::Color32>& colours, int height = 64) {
  const int w = 16 * int(colours.size());
  vesk::Image image{w, height, std::vector<uint8_t>(size_t(w) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < w; ++x) {
      const vesk::Color32 c = colours[size_t(x / 16)];
      uint8_t* p = image.pixel(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  return image;
}

vesk::Image Preprocessed(const vesk::Image& picture) {
  const auto target = TargetFromImage(picture);
  IDPhotoPreprocessing preprocessing;
  preprocessing.Prepare(target.get());
  return ReadTarget(*target);
}

TEST_F(PreprocessingTest, StretchesTheLuminanceMildlyAndKeepsEveryHue) {
  const vesk::Image picture = NarrowPicture(320, 240);
  vesk::test::LogCapture log;
  const vesk::Image out = Preprocessed(picture);
  EXPECT_TRUE(log.contains("人像预处理完成!"));
  vesk::test::WriteForReview("idphoto_preprocessing_stretched", out);

  // Brighter and with more contrast, within the mild limits: 60 .. 190 does not become
  // 0 .. 255, and the order along each gradient is kept.
  const uint8_t* dark = out.pixel(0, 0);
  const uint8_t* bright = out.pixel(319, 239);
  EXPECT_GT(bright[0] - dark[0], 130 + 10);
  EXPECT_GT(dark[0], 40) << "the black point moves up only a little";
  EXPECT_LT(out.pixel(10, 120)[0], out.pixel(300, 120)[0]);
  EXPECT_LT(out.pixel(160, 10)[1], out.pixel(160, 230)[1]);
  for (int y = 5; y < 240; y += 40) {
    for (int x = 5; x < 320; x += 40) {
      const uint8_t* p = picture.pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 24) continue;  // hue too coarse in 8 bits
      EXPECT_LE(HueShift(out.pixel(x, y), picture.pixel(x, y)), 2.0f) << x << "," << y;
    }
  }
}

TEST_F(PreprocessingTest, NeutralsStayNeutralAndOnlySkinLosesItsRedCast) {
  // Rows of photos: a colour in them, what must hold afterwards.
  enum Expect { kUnchanged, kNeutral, kHueKept, kLessRed };
  struct Row {
    const char* name;
    vesk::Color32 colour;
    Expect expect;
  };
  const struct {
    const char* photo;
    std::vector<Row> rows;
  } photos[] = {
      // Black and white pin the levels to the full range: nothing but skin casts changes.
      {"full range, saturated clothes",
       {{"black", {0, 0, 0, 255}, kUnchanged},
        {"white", {255, 255, 255, 255}, kUnchanged},
        {"grey card", {128, 128, 128, 255}, kUnchanged},
        {"orange suit", {213, 100, 40, 255}, kUnchanged},
        {"red dress", {200, 30, 40, 255}, kUnchanged},
        {"red cast of full saturation", {250, 40, 40, 255}, kUnchanged},
        {"dark clothes", {63, 60, 70, 255}, kUnchanged},
        {"ordinary skin", {210, 160, 130, 255}, kUnchanged},
        {"blue", {40, 90, 200, 255}, kUnchanged},
        {"flushed skin", {230, 140, 120, 255}, kLessRed}}},
      // Dim, with one bright green patch: stretching each channel on its own made faces magenta.
      {"dim with a bright green patch",
       {{"grey card", {90, 90, 90, 255}, kNeutral},
        {"light grey", {140, 140, 140, 255}, kNeutral},
        {"skin", {150, 110, 90, 255}, kHueKept},
        {"dark clothes", {40, 34, 60, 255}, kHueKept},
        {"green", {60, 235, 70, 255}, kHueKept},
        {"shadow", {12, 12, 12, 255}, kNeutral}}},
  };
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.photo);
    std::vector<vesk::Color32> colours;
    for (const Row& row : photo.rows) colours.push_back(row.colour);
    const vesk::Image picture = Patches(colours);
    const vesk::Image out = Preprocessed(picture);
    for (size_t i = 0; i < photo.rows.size(); ++i) {
      SCOPED_TRACE(photo.rows[i].name);
      const uint8_t* in = picture.pixel(int(i) * 16 + 8, 32);
      const uint8_t* p = out.pixel(int(i) * 16 + 8, 32);
      switch (photo.rows[i].expect) {
        case kUnchanged:
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], in[c], 2) << "channel " << c;
          break;
        case kNeutral:
          EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 2);
          break;
        case kHueKept:
          EXPECT_LE(HueShift(p, in), 2.0f);
          break;
        case kLessRed:
          EXPECT_LT(p[0], in[0] - 4);
          EXPECT_GT(p[0], in[0] - 40) << "the removal is gentle";
          EXPECT_NEAR(p[1], in[1], 1);
          EXPECT_NEAR(p[2], in[2], 1);
          break;
      }
    }
  }
}

TEST_F(PreprocessingTest, WithoutAPictureNothingHappens) {
  IDPhotoPreprocessing preprocessing;
  vesk::test::LogCapture log;
  preprocessing.Prepare(nullptr);
  EXPECT_TRUE(log.contains("no picture to correct"));
  EXPECT_FALSE(log.contains("人像预处理完成!"));
}

}  // namespace
}  // namespace idphoto_test
