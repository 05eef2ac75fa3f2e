// What a host may get wrong: brush texts, brush folders, sizes and touches. Each is refused
// or draws nothing; the picture and the undo steps stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "brush/brush_source_item.h"
#include "brush/control/not_implemented_error.h"
#include "free_brush_fixture.h"

namespace free_brush_test {
namespace {

using VeskEditEngine::BasicBrush::BasicBrushMode;
constexpr int W = 160, H = 120;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Starts each test on a prepared gradient picture with a valid brush size but no brush, and keeps
// the picture in source as the reference for an unchanged result.
class BadInput : public FreeBrushWorld {
 protected:
  void SetUp() override {
    FreeBrushWorld::SetUp();
    source = GradientPicture(W, H);
    Prepare(source);
    // 0.1 of the picture width, so 16 pixels on this 160 pixel picture.
    Message([this] { control->SetBrushSize(BasicBrushMode::Brush, 0.1f); });
  }
  // Thirteen touches 10 pixels apart along the middle row.
  void StrokeAcross() { Stroke(Line({20, 60}, {140, 60}, 12)); }
  // The stroke changed nothing and added no step.
  void ExpectNothingPainted(const std::string& why) {
    EXPECT_TRUE(vesk::test::ImagesNear("unchanged-" + why, Final(), source, 0, 0)) << why;
    EXPECT_FALSE(control->CanMovePrevious()) << why;
  }
  vesk::Image source;
};

TEST_F(BadInput, MalformedBrushTextsRaiseAndLeaveTheBrushAsItWas) {
  // A valid brush comes first so that there is a known key to compare with after each refusal.
  SetBrush("brushSourceType=101|brushColor=ff0000|resourceFolderPath=line");
  for (const char* text : {"brushSourceType=abc|resourceFolderPath=x", "brushSourceType=104|brushColor=zz0000",
                           "brushDefaultEffectIntensity=0.5x|resourceFolderPath=y", "brushSourceType=1e99"}) {
    SCOPED_TRACE(text);
    // Called directly instead of through Message, so the exception reaches this macro without
    // passing through the frame loop.
    EXPECT_ANY_THROW(control->SetBrush(text));
    // The fatal check stops the test before the next line dereferences a null brush.
    ASSERT_NE(control->currentBrush(), nullptr);
    EXPECT_EQ(control->currentBrush()->Key(), "line");
  }
}

TEST_F(BadInput, StrokesThatCannotPaintChangeNothing) {
  // Must run before the first SetBrush, as it covers the state with no brush at all.
  StrokeAcross();
  ExpectNothingPainted("a stroke before any brush");

  const std::filesystem::path junk = root / "junk";
  std::filesystem::create_directories(junk);
  // The file exists under an image name but holds plain text, so the folder is found and decoding
  // is what has to fail.
  std::ofstream(junk / "a.png") << "not a picture";
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"no folder", "brushSourceType=106|resourceFolderPath=/no/such/folder|resourceChildPath=a.png"},
      {"no images", "brushSourceType=11|resourceFolderPath=" + junk.string() + "|resourceChildPath=a.png"},
      {"no image list", "brushSourceType=107|resourceFolderPath=" + junk.string() + "/"},
      {"no type", "|||=|resourceFolderPath=none"},
      {"unknown type", "brushSourceType=55|resourceFolderPath=unknown"},
  };
  // The cases share one world, so paint or an undo step left by one would also show up in those
  // after it.
  for (const auto& c : cases) {
    SetBrush(c.text);
    StrokeAcross();
    ExpectNothingPainted(c.why);
  }
}

TEST_F(BadInput, AbsurdSizesIntensitiesAndTouchesAreRefused) {
  SetBrush("brushSourceType=101|brushColor=ff0000|resourceFolderPath=line");
  for (float size : {0.0f, -0.1f, kNaN, kInf, 100.0f}) {
    Message([this, size] { control->SetBrushSize(BasicBrushMode::Brush, size); });
  }
  // One refusal for each of the five sizes: zero, negative, NaN, infinite, and 100, which is over
  // the limit of 4.
  EXPECT_EQ(log.count("refused (0 < size <= 4 picture widths)"), 5u);
  Message([this] { control->SetBrushEffectIntensity(kNaN); });
  EXPECT_TRUE(log.contains("brush intensity nan refused"));
  // One bad coordinate is enough, so each axis is tried with the other one valid.
  for (vesk::Vector2 v : {vesk::Vector2{kNaN, 0.5f}, vesk::Vector2{0.5f, kInf}}) {
    Message([this, v] { control->OnTouchPositionChanged(v, 0); });
  }
  // The size given first still holds: the line is as wide as 0.1 of the width makes it.
  StrokeAcross();
  const vesk::Image out = Final();
  // The gradient's red at x = 80 is 30 + 200 * 80 / 160 = 130, so a value above 250 can only come
  // from the brush.
  EXPECT_GT(out.pixel(80, 60)[0], 250);
  // A 16 pixel line around y = 60 reaches to 68, so row 67 is just inside. A smaller size would
  // leave the gradient here.
  EXPECT_GT(out.pixel(80, 67)[0], 250) << "the line kept its width";
  // Rows 40 to 80 are left out as a margin around the line; the remaining rows must match the
  // source exactly.
  EXPECT_EQ(MaxDiff(out, source, [](int, int y) { return y < 40 || y > 80; }), 0);
}

TEST_F(BadInput, PreparingWithoutAPictureIsRefused) {
  // SetUp has already prepared the component, so it is cleaned up first to make the refusals start
  // from an empty state.
  Message([this] { control->Cleanup(true); });
  EXPECT_ANY_THROW(control->Prepare(nullptr, camera, {W, H}, {W, H}, {}, {}, {}));
  // The picture is valid here and only a zero width is wrong.
  EXPECT_ANY_THROW(control->Prepare(picture.get(), camera, {0, H}, {W, H}, {}, {}, {}));
  EXPECT_EQ(control->effectImage(), nullptr);
}

TEST_F(BadInput, OperationsTheComponentDoesNotOfferRaiseNotImplemented) {
  using VeskEditEngine::Brush::NotImplementedError;
  EXPECT_THROW(control->SetBrushMaskHighlightColor({1, 0, 0, 1}, {0, 1, 0, 1}), NotImplementedError);
  EXPECT_THROW(control->ResetBrushMask(), NotImplementedError);
  EXPECT_THROW(control->CleanupBrushMask(), NotImplementedError);
  EXPECT_THROW(control->InverseBrushMask(), NotImplementedError);
  EXPECT_THROW(control->RenderFinalTextureWithParameter("x"), NotImplementedError);
  // These two queries answer with fixed values instead of raising, unlike the calls above.
  EXPECT_EQ(control->GetFinalRenderedTextureSize(), (vesk::Vector2Int{-1, -1}));
  EXPECT_FALSE(control->IsNeedFaceData());
  EXPECT_TRUE(vesk::test::ImagesNear("not-offered", Final(), source, 0, 0));
}

}  // namespace
}  // namespace free_brush_test
