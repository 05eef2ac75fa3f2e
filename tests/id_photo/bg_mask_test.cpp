// Person mask preparation: the distance weights, the plain copy, refusals of bad input,
// replacement of the mask targets, and the refinement's accuracy on a known composite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bg_fixtures.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/photo_enhance.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "support/log_capture.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using test::Channel;
using test::FolderTest;
using test::ReadBack;
using vesk::Image;
using vesk::RenderTexture;
using vesk::test::LogCapture;
using vesk::test::WriteForReview;

using MaskTargets = std::unique_ptr<RenderTexture>;

// The expected numbers fit one rule: each axis runs from 4 at the border to 7 at the two middle
// texels in steps of 0.5, and a texel holds (column value x row value - 16) / 33. Subtracting 4 x
// 4 makes the corners 0, and dividing by 7 x 7 - 16 = 33 makes the centre 1.
TEST(BgDistanceWeights, PyramidFromZeroCornersToOneInTheCentre) {
  // A plain TEST has no GL fixture to set things up, so the context is requested before the first
  // texture is made.
  vesk::test::GlContext();
  std::unique_ptr<vesk::Texture2D> weights = PhotoEnhance::CreateDistanceWeights();
  ASSERT_EQ(weights->width(), 14);
  ASSERT_EQ(weights->height(), 14);
  struct Case {
    int column, row;
    float value;
  };
  // The last case checks the mirroring: column 3 gives 4 + 3 x 0.5 = 5.5, and row 10 lies as far
  // from its border as row 3, so it gives 5.5 too and the weight is 14.25 / 33, about 0.43. An
  // edge midpoint such as (6, 0) is not zero: 7 x 4 = 28 gives about 0.36.
  for (const Case& c :
       {Case{0, 0, 0.0f}, Case{13, 0, 0.0f}, Case{0, 13, 0.0f}, Case{13, 13, 0.0f}, Case{6, 0, (28 - 16) / 33.0f},
        Case{6, 6, 1.0f}, Case{7, 7, 1.0f}, Case{6, 7, 1.0f}, Case{3, 10, (5.5f * 5.5f - 16) / 33.0f}}) {
    const vesk::Color p = weights->GetPixel(c.column, c.row);
    EXPECT_NEAR(p.r, c.value, 0.5 / 255) << c.column << ", " << c.row;  // stored in 8 bits
    EXPECT_EQ(p.r, p.a);
  }
  // Swapping column and row must give exactly the same stored value, so no tolerance is used.
  for (int i = 0; i < 14; ++i)
    for (int j = 0; j < 14; ++j) EXPECT_EQ(weights->GetPixel(j, i).r, weights->GetPixel(i, j).r);
}

// At size 14 the target has one pixel per weight, so resampling must reproduce the weights to
// within one 8-bit step. The other size has no such mapping, so only its corner and centre are
// checked.
TEST(BgDistanceWeights, ResampledToTheOperatorSize) {
  vesk::test::GlContext();
  LogCapture log;
  std::unique_ptr<RenderTexture> same = PhotoEnhance::CreateDistanceTexture(14);
  ASSERT_TRUE(same);
  EXPECT_TRUE(log.contains("图像增强算子大小:14"));
  const Image pixels = ReadBack(*same);
  std::unique_ptr<vesk::Texture2D> weights = PhotoEnhance::CreateDistanceWeights();
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) EXPECT_NEAR(pixels.pixel(x, y)[0] / 255.0f, weights->GetPixel(x, y).r, 1.0 / 255);

  // With an odd size, pixel 20 of 41 has its centre at 20.5 / 41 = 0.5, exactly between the two
  // middle weights, which are both 1. The corner pixel's centre is at 0.5 / 41 x 14 = 0.17, inside
  // the first weight, which is 0.
  std::unique_ptr<RenderTexture> larger = PhotoEnhance::CreateDistanceTexture(41);
  ASSERT_TRUE(larger);
  const Image big = ReadBack(*larger);
  EXPECT_EQ(big.width, 41);
  EXPECT_LE(big.pixel(0, 0)[0], 2);
  EXPECT_GE(big.pixel(20, 20)[0], 250);
}

// The test owns the two targets and passes the pointers by reference, so a preparation can fill,
// keep or replace them. Each test starts with both empty.
class BgMaskTest : public FolderTest {
 protected:
  // 8 x 6: red and alpha vary independently, so coverage = red x alpha is checkable.
  static Image OddMask() {
    // The sides differ so that swapped width and height show up. Red changes only with x and alpha
    // only with y, so a mirrored or flipped copy also gives wrong values.
    Image image{8, 6, std::vector<uint8_t>(8 * 6 * 4)};
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = image.pixel(x, y);
        p[0] = uint8_t(x * 36);
        p[1] = 17;  // green and blue are not coverage
        p[2] = 200;
        // Both ramps stay within a byte: red ends at 7 x 36 = 252, alpha at 255 - 5 x 40 = 55. The
        // last pixel's coverage is therefore 252 x 55 / 255, rounded to 54.
        p[3] = uint8_t(255 - y * 40);
      }
    }
    return image;
  }
  // Checks that the target is an opaque grey picture of the mask's coverage. The ASSERT inside
  // needs a void function and leaves only this helper, so the calling test carries on after it
  // fails.
  static void ExpectCoverageOf(const Image& mask, RenderTexture& target) {
    const Image got = ReadBack(target);
    ASSERT_EQ(got.width, mask.width);
    for (int y = 0; y < mask.height; ++y) {
      for (int x = 0; x < mask.width; ++x) {
        const uint8_t* m = mask.pixel(x, y);
        // Both factors are bytes, so one division by 255 brings the product back to byte range.
        // The comparison below allows one step for rounding on the GPU.
        const int coverage = int(std::lround(m[0] * m[3] / 255.0));
        const uint8_t* g = got.pixel(x, y);
        EXPECT_NEAR(g[0], coverage, 1) << x << ", " << y;
        EXPECT_EQ(g[0], g[1]);
        EXPECT_EQ(g[0], g[2]);
        EXPECT_EQ(g[3], 255);
      }
    }
  }

  IDPhotoChangeBackground stage;
  // With operator size 0 both targets hold the plain coverage; with a refinement the result is
  // read from `output`.
  MaskTargets input, output;
};

TEST_F(BgMaskTest, OperatorSizeZeroCopiesTheCoverageFromAFileOrATexture) {
  const Image mask = OddMask();
  const std::string path = WritePng("mask.png", mask);
  std::unique_ptr<vesk::Texture2D> hostTexture = test::Upload(mask);
  struct Case {
    const char* name;
    std::function<bool()> prepare;
  };
  // The calls are stored as lambdas so that each runs inside the loop, after its log capture has
  // started.
  const std::vector<Case> cases = {
      {"file", [&] { return stage.PrepareMaskFromPath(path, 8, 6, 0, nullptr, input, output); }},
      {"texture id",
       [&] {
         return stage.PrepareMaskFromTexture(int32_t(hostTexture->nativeTextureId()), 8, 6, 0, nullptr, input, output);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropping the targets makes each way create its own; otherwise the second case could pass on
    // what the first one drew.
    input.reset();
    output.reset();
    LogCapture log;
    // No source picture is given: the plain copy must not need one.
    ASSERT_TRUE(c.prepare());
    EXPECT_TRUE(log.contains(" =======>  [安卓蒙版] 直接使用原始蒙版"));
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->width(), 8);
    EXPECT_EQ(output->height(), 6);
    ExpectCoverageOf(mask, *input);
    ExpectCoverageOf(mask, *output);
  }
  // The host's texture is only wrapped.
  EXPECT_NE(hostTexture->nativeTextureId(), 0u);
}

TEST_F(BgMaskTest, FileLoadIsLoggedWithTheTexture) {
  LogCapture log;
  ASSERT_TRUE(stage.PrepareMaskFromPath(WritePng("m.png", OddMask()), 8, 6, 0, nullptr, input, output));
  EXPECT_TRUE(log.contains(" =======>  [安卓蒙版] 安卓加载蒙版成功:"));
}

// A good mask is prepared first so that there is something to lose: a refusal must return false,
// log its reason and leave both the targets and their pixels as they were.
TEST_F(BgMaskTest, BadInputIsRefusedWithALogLineAndChangesNothing) {
  const Image mask = OddMask();
  const std::string good = WritePng("good.png", mask);
  ASSERT_TRUE(stage.PrepareMaskFromPath(good, 8, 6, 0, nullptr, input, output));
  RenderTexture* const inputBefore = input.get();
  RenderTexture* const outputBefore = output.get();
  const Image contentBefore = ReadBack(*output);

  std::vector<uint8_t> truncated = *vesk::FileSystem::ReadFile(WritePng("whole.png", mask));
  // Half of a valid file still starts with a correct header, so this failure comes later in
  // decoding than that of the corrupt file, whose signature is already wrong after its first four
  // bytes.
  truncated.resize(truncated.size() / 2);
  const std::string corrupt = WriteBytes("corrupt.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8});
  const std::string cut = WriteBytes("cut.png", truncated);
  // The operator cases get a picture of the right size, so a missing picture cannot be what stops
  // them.
  auto picture = test::Upload(vesk::test::SolidImage(8, 6, 10, 20, 30));

  struct Case {
    const char* name;
    std::function<bool()> prepare;
    const char* logged;
  };
  // The pixel count case has sides of 16000, far below the 1 << 20 of the case before it, but
  // together they make 256 million pixels. The log fragment ties each refusal to its own reason,
  // so a case cannot pass by failing for another one.
  const std::vector<Case> cases = {
      {"empty path", [&] { return stage.PrepareMaskFromPath("", 8, 6, 0, nullptr, input, output); },
       " =======>  [错误] 背景Mask错误，停止渲染，path = nil"},
      {"handle 0", [&] { return stage.PrepareMaskFromTexture(0, 8, 6, 0, nullptr, input, output); },
       " =======>  [错误] 背景Mask错误，停止渲染，纹理 = 0"},
      {"missing file", [&] { return stage.PrepareMaskFromPath(Path("none"), 8, 6, 0, nullptr, input, output); },
       "蒙版未更新"},
      {"corrupt file", [&] { return stage.PrepareMaskFromPath(corrupt, 8, 6, 0, nullptr, input, output); },
       "蒙版未更新"},
      {"truncated file", [&] { return stage.PrepareMaskFromPath(cut, 8, 6, 0, nullptr, input, output); }, "蒙版未更新"},
      {"zero width", [&] { return stage.PrepareMaskFromPath(good, 0, 6, 0, nullptr, input, output); }, "尺寸无效"},
      {"negative height", [&] { return stage.PrepareMaskFromPath(good, 8, -3, 0, nullptr, input, output); },
       "尺寸无效"},
      {"wider than any texture", [&] { return stage.PrepareMaskFromPath(good, 1 << 20, 6, 0, nullptr, input, output); },
       "尺寸无效"},
      {"absurd pixel count", [&] { return stage.PrepareMaskFromTexture(5, 16000, 16000, 0, nullptr, input, output); },
       "尺寸无效"},
      {"negative operator", [&] { return stage.PrepareMaskFromPath(good, 8, 6, -1, picture.get(), input, output); },
       "算子大小无效"},
      {"huge operator", [&] { return stage.PrepareMaskFromPath(good, 8, 6, 100000, picture.get(), input, output); },
       "算子大小无效"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(c.prepare());
    EXPECT_TRUE(log.contains(c.logged));
    // Equal addresses show only that the targets were not replaced. Drawing into them would go
    // unnoticed here, which is why the pixels are compared after the loop.
    EXPECT_EQ(input.get(), inputBefore);
    EXPECT_EQ(output.get(), outputBefore);
  }
  EXPECT_TRUE(vesk::test::ImagesNear("bg-refused-unchanged", ReadBack(*output), contentBefore, 0, 0));
}

TEST_F(BgMaskTest, ASecondMaskReplacesTheFirst) {
  const std::string white = WritePng("white.png", vesk::test::SolidImage(8, 6, 255, 255, 255));
  const std::string black = WritePng("black.png", vesk::test::SolidImage(8, 6, 0, 0, 0));
  ASSERT_TRUE(stage.PrepareMaskFromPath(white, 8, 6, 0, nullptr, input, output));
  RenderTexture* const first = output.get();

  // Same size: the same targets (references to them stay good), new content.
  ASSERT_TRUE(stage.PrepareMaskFromPath(black, 8, 6, 0, nullptr, input, output));
  EXPECT_EQ(output.get(), first);
  EXPECT_EQ(ReadBack(*output).pixel(3, 3)[0], 0);

  // Another size: new targets of that size; the mask is stretched into them.
  ASSERT_TRUE(stage.PrepareMaskFromPath(white, 16, 12, 0, nullptr, input, output));
  // The new target is checked by its size and not against `first`, because a new object may be
  // given the address of a freed one.
  EXPECT_EQ(output->width(), 16);
  EXPECT_EQ(input->height(), 12);
  // The far corner in one target and the near corner in the other show that the 8 x 6 mask fills
  // the whole larger area.
  EXPECT_EQ(ReadBack(*output).pixel(15, 11)[0], 255);
  EXPECT_EQ(ReadBack(*input).pixel(0, 0)[0], 255);
}

// The refinement against the picture on a person with a known soft outline, from host
// masks that a coarse segmentation would give.
TEST_F(BgMaskTest, RefinementHalvesTheErrorOfACoarseMask) {
  const test::Composite composite = test::MakePersonComposite(240, 300, {0.25f, 0.55f, 0.8f, 1});
  auto picture = test::Upload(composite.picture);
  struct Case {
    const char* name;
    int factor;
    bool binary;
    int operatorSize;
  };
  // Each operator size is 2 x factor + 1, so it grows with the blocks it has to smooth: 4 gives 9,
  // 8 gives 17 and 12 gives 25.
  for (const Case& c : {Case{"blocks of 8, thresholded", 8, true, 17}, Case{"blocks of 8, averaged", 8, false, 17},
                        Case{"blocks of 4, thresholded", 4, true, 9}, Case{"blocks of 12, averaged", 12, false, 25}}) {
    SCOPED_TRACE(c.name);
    const std::vector<float> raw = test::BlockyMask(composite, c.factor, c.binary);
    const Image rawImage = test::GreyImage(composite.width, composite.height, raw);
    // Every case overwrites the same file, so the stage has to read it again even though the path
    // has not changed.
    const std::string path = WritePng("coarse.png", rawImage);
    ASSERT_TRUE(stage.PrepareMaskFromPath(path, composite.width, composite.height, c.operatorSize, picture.get(), input,
                                          output));
    const Image refinedImage = ReadBack(*output);
    const std::vector<float> refined = Channel(refinedImage, 0);
    // Both errors are means over the whole picture, where flat areas add almost nothing. The
    // absolute numbers are therefore small, and only their ratio is tested.
    const double rawError = test::MeanAbsoluteError(raw, composite.alpha);
    const double refinedError = test::MeanAbsoluteError(refined, composite.alpha);
    std::cout << "[ mask MAE ] " << c.name << ": raw " << rawError << ", refined " << refinedError << " (ratio "
              << refinedError / rawError << ")\n";
    EXPECT_LE(refinedError, 0.5 * rawError);
    // Far from the outline nothing moves: the background stays 0 and the body 1.
    EXPECT_LE(refinedImage.pixel(5, composite.height - 5)[0], 1);
    // Rows count from the bottom, so row 20 in the middle column lies in the shoulders, about 55
    // pixels inside the outline and out of reach of the largest operator.
    EXPECT_GE(refinedImage.pixel(composite.width / 2, 20)[0], 254);

    // Factor 8 is used twice, so the suffix keeps the second set of images from taking the names
    // of the first.
    const std::string tag = std::string("bg-refine-") + std::to_string(c.factor) + (c.binary ? "-binary" : "-soft");
    WriteForReview(tag + "-picture", composite.picture);
    WriteForReview(tag + "-truth", test::GreyImage(composite.width, composite.height, composite.alpha));
    WriteForReview(tag + "-raw", rawImage);
    WriteForReview(tag + "-refined", refinedImage);
    std::vector<float> error(refined.size());
    // Four times the error makes small differences visible: 0.1 is drawn as 0.4, and anything from
    // 0.25 up is clamped to white.
    for (size_t i = 0; i < error.size(); ++i) error[i] = 4 * std::abs(refined[i] - composite.alpha[i]);
    WriteForReview(tag + "-error-x4", test::GreyImage(composite.width, composite.height, error));
  }
}

TEST_F(BgMaskTest, APreparationLeavesNothingBehindButItsTargets) {
  const test::Composite composite = test::MakePersonComposite(60, 80, {0.2f, 0.6f, 0.3f, 1});
  auto picture = test::Upload(composite.picture);
  const std::string path = WritePng("m.png", test::GreyImage(60, 80, test::BlockyMask(composite, 4, true)));
  // Once each way first: shader programs are compiled on first use and kept.
  for (int operatorSize : {9, 0})
    ASSERT_TRUE(stage.PrepareMaskFromPath(path, 60, 80, operatorSize, picture.get(), input, output));
  // Pooled temporaries are released before the baseline is taken and again after each run, so the
  // counts compare only what is really kept.
  RenderTexture::ReleaseUnusedTemporaries();
  const vesk::GraphicsLiveCounts graphics = vesk::GraphicsLiveObjects();
  const vesk::gl::LiveCounts gl = vesk::gl::LiveObjects();
  // Size 31 was not part of the warm-up, so it also shows that a new operator size leaves no
  // object of its own behind.
  for (int operatorSize : {9, 0, 31}) {
    ASSERT_TRUE(stage.PrepareMaskFromPath(path, 60, 80, operatorSize, picture.get(), input, output));
    RenderTexture::ReleaseUnusedTemporaries();
    EXPECT_EQ(vesk::GraphicsLiveObjects(), graphics) << "operator size " << operatorSize;
    EXPECT_EQ(vesk::gl::LiveObjects(), gl) << "operator size " << operatorSize;
  }
}

// Unlike the refused inputs, a missing picture still counts as success: the call returns true,
// logs the fallback, and the output holds the unrefined coverage despite the operator size of 5.
TEST_F(BgMaskTest, RefinementWithoutAPictureFallsBackToTheCopy) {
  const Image mask = OddMask();
  LogCapture log;
  ASSERT_TRUE(stage.PrepareMaskFromPath(WritePng("m.png", mask), 8, 6, 5, nullptr, input, output));
  EXPECT_TRUE(log.contains("改用原始蒙版"));
  ExpectCoverageOf(mask, *output);
}

}  // namespace
}  // namespace VeskEditEngine::IDPhoto
