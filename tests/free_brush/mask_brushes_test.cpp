// The brushes that paint into the mask: classic mosaic, texture mask (with the six blend
// modes), growing ink and the eraser, each checked on the picture the user gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "free_brush_fixture.h"

namespace free_brush_test {
namespace {

using VeskEditEngine::Brush::BrushType;
constexpr int W = 320, H = 240;

// Far enough from the horizontal stroke at y = 120 from x = 60 to 260 (brush 0.122 of
// the width, 39 px) that nothing may change there.
bool OutsideStroke(int x, int y) { return y < 90 || y > 150 || x < 30 || x > 290; }

class MaskBrushes : public FreeBrushWorld {
 protected:
  void SetUp() override {
    FreeBrushWorld::SetUp();
    source = GradientPicture(W, H);
    Prepare(source);
    Message([this] { control->SetBrushSize(VeskEditEngine::BasicBrush::BasicBrushMode::Brush, 0.1f); });
  }
  void StrokeAcross() { Stroke(Line({60, 120}, {260, 120}, 20)); }
  vesk::Image source;
};

TEST_F(MaskBrushes, MosaicShowsUniformCellsOfTheSetSizeUnderTheStrokeOnly) {
  SetBrush("brushSourceType=104|resourceFolderPath=mosaic");
  Message([this] { control->SetClassicMosaicGridSize(16.0f / W); });
  StrokeAcross();
  const vesk::Image out = Final();
  vesk::test::WriteForReview("mosaic", out);
  // Cells of 16 px, rows 112..127, wholly inside the stroke: one colour each.
  for (int cx = 80; cx < 240; cx += 16) {
    const uint8_t* first = out.pixel(cx, 112);
    // A colour of the picture: that of the cell's centre pixel.
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(first[c], source.pixel(cx + 8, 120)[c], 2) << cx;
    for (int y = 112; y < 128; ++y) {
      for (int x = cx; x < cx + 16; ++x) {
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.pixel(x, y)[c], first[c], 2) << x << "," << y;
      }
    }
    // The next cell holds another colour: the cells are 16 px, not larger.
    EXPECT_GT(std::abs(int(out.pixel(cx + 16, 112)[0]) - int(first[0])), 4) << cx;
  }
  EXPECT_EQ(MaxDiff(out, source, OutsideStroke), 0);
  EXPECT_TRUE(vesk::test::ImagesNear("mosaic-preview", Preview(), out, 0, 0));
}

// The six blend modes on the CPU, by their formulas (channels 0..1).
float Blend(int mode, float b, float s) {
  switch (mode) {
    case 1: return 1 - (1 - b) * (1 - s);
    case 2: return b * s;
    case 3: return b < 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case 4: return s < 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case 5: return std::clamp(b + 2 * s - 1, 0.0f, 1.0f);
    default: return s;
  }
}

TEST_F(MaskBrushes, TextureMaskBlendsItsTextureWithEachModeByItsFormula) {
  // Channels on both sides of one half, so overlay and hard light take both branches.
  const vesk::Image base = vesk::test::SolidImage(W, H, 77, 166, 204);
  const vesk::Image top = vesk::test::SolidImage(64, 64, 179, 51, 140);
  const std::string folder = BrushFolder("texture", {{"top.png", top}});
  Prepare(base);
  Message([this] { control->SetBrushSize(VeskEditEngine::BasicBrush::BasicBrushMode::Brush, 0.1f); });
  for (int mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE("blend mode " + std::to_string(mode));
    // A new folder path for each mode: the same one would count as the same brush.
    SetBrush("brushSourceType=105|resourceFolderPath=" + folder + std::string(size_t(mode) + 1, '/') + "|resourceChildPath=top.png|brushBlendMode=" +
             std::to_string(mode));
    const int y = 20 + 36 * mode;  // one stroke per mode, apart from the others
    Stroke(Line({60, float(y)}, {260, float(y)}, 20));
    const vesk::Image out = Final();
    for (int c = 0; c < 3; ++c) {
      const float expected = Blend(mode, base.pixel(0, 0)[c] / 255.0f, top.pixel(0, 0)[c] / 255.0f);
      EXPECT_NEAR(out.pixel(160, y)[c], expected * 255, 2) << "channel " << c;
    }
    // The strokes of the modes before were baked into the picture and stay.
    if (mode > 0) {
      EXPECT_NE(out.pixel(160, y - 36)[0], base.pixel(0, 0)[0]);
    }
  }
}

TEST_F(MaskBrushes, GrowingInkHasTheSetColour) {
  SetBrush("brushSourceType=103|brushColor=1e90ff|resourceFolderPath=ink");
  StrokeAcross();
  const vesk::Image out = Final();
  vesk::test::WriteForReview("growing-ink", out);
  for (int x : {100, 160, 220}) {
    EXPECT_NEAR(out.pixel(x, 120)[0], 0x1e, 2);
    EXPECT_NEAR(out.pixel(x, 120)[1], 0x90, 2);
    EXPECT_NEAR(out.pixel(x, 120)[2], 0xff, 2);
  }
  EXPECT_EQ(MaxDiff(out, source, OutsideStroke), 0);
  // A new colour re-bakes: the ink painted so far stays as it was.
  Message([this] { control->SetBrushColor({1, 0, 0, 1}); });
  Frames(2);
  Stroke(Line({60, 60}, {260, 60}, 20));
  const vesk::Image after = Final();
  EXPECT_NEAR(after.pixel(160, 120)[2], 0xff, 2);
  EXPECT_NEAR(after.pixel(160, 60)[0], 255, 2);
  EXPECT_NEAR(after.pixel(160, 60)[2], 0, 2);
}

TEST_F(MaskBrushes, ErasingRestoresTheSourceExactlyUnderTheStroke) {
  SetBrush("brushSourceType=104|resourceFolderPath=mosaic");
  Message([this] { control->SetClassicMosaicGridSize(16.0f / W); });
  StrokeAcross();
  ASSERT_GT(MaxDiff(Final(), source, [](int x, int y) { return y == 120 && x > 80 && x < 240; }), 4);

  Message([this] {
    control->SetCurrentBrushMode(VeskEditEngine::BasicBrush::BasicBrushMode::Erasing, true);
    control->SetBrushSize(VeskEditEngine::BasicBrush::BasicBrushMode::Erasing, 0.1f);
  });
  Frames(2);
  StrokeAcross();
  const vesk::Image out = Final();
  vesk::test::WriteForReview("erased", out);
  EXPECT_EQ(MaxDiff(out, source, [](int x, int y) { return y > 114 && y < 126 && x > 70 && x < 250; }), 0);
  EXPECT_EQ(MaxDiff(out, source, OutsideStroke), 0);
}

}  // namespace
}  // namespace free_brush_test
