// Levels preprocessing: the measured tonal range, the automatic levels and the red-cast
// removal written back into the source picture.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(PreprocessingTest, StretchesEachChannelInPlace) {
  const vesk::Image picture = NarrowPicture(320, 240);
  const auto target = TargetFromImage(picture);
  vesk::test::LogCapture log;
  IDPhotoPreprocessing preprocessing;
  preprocessing.Prepare(target.get());
  EXPECT_TRUE(log.contains("人像预处理完成!"));
  const vesk::Image out = ReadTarget(*target);
  vesk::test::WriteForReview("idphoto_preprocessing_stretched", out);

  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) lo[c] = std::min<int>(lo[c], out.rgba[i + c]), hi[c] = std::max<int>(hi[c], out.rgba[i + c]);
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(lo[c], 3) << "channel " << c;
    EXPECT_GE(hi[c], 250) << "channel " << c;
  }
  // Order is kept: the stretch is monotonic along each gradient.
  EXPECT_LT(out.pixel(10, 120)[0], out.pixel(300, 120)[0]);
  EXPECT_LT(out.pixel(160, 10)[1], out.pixel(160, 230)[1]);
}

TEST_F(PreprocessingTest, AFullRangePictureOnlyLosesItsRedCast) {
  struct Row {
    vesk::Color32 in;
    bool reduced;
  };
  const Row rows[] = {{{128, 128, 128, 255}, false}, {{210, 160, 130, 255}, false},  // grey, ordinary skin
                      {{40, 90, 200, 255}, false},   {{235, 110, 100, 255}, true},   // blue, red cast
                      {{250, 40, 40, 255}, true}};
  // A picture of those colours plus black and white patches that pin the levels to 0..255.
  const int w = 7, h = 200;
  vesk::Image picture{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = picture.pixel(x, y);
      const vesk::Color32 c = x < 5 ? rows[x].in : (x == 5 ? vesk::Color32{0, 0, 0, 255} : vesk::Color32{255, 255, 255, 255});
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  const auto target = TargetFromImage(picture);
  IDPhotoPreprocessing preprocessing;
  preprocessing.Prepare(target.get());
  const vesk::Image out = ReadTarget(*target);
  for (int x = 0; x < 5; ++x) {
    const uint8_t* p = out.pixel(x, h / 2);
    const vesk::Color32 in = rows[x].in;
    EXPECT_NEAR(p[1], in.g, 1) << "colour " << x;
    EXPECT_NEAR(p[2], in.b, 1) << "colour " << x;
    if (rows[x].reduced) {
      EXPECT_LT(p[0], in.r - 8) << "colour " << x;
      EXPECT_GT(p[0], in.r - 60) << "colour " << x << ": the removal is gentle";
    } else {
      EXPECT_NEAR(p[0], in.r, 1) << "colour " << x;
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
