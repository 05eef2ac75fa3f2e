// Stamps on the real GL path: they land where the stroke engine computed them, turned and
// sized as recorded, and all stamps of a frame take one draw.
#include <gtest/gtest.h>

#include <cmath>

#include "brush_fixture.h"
#include "platform/gl/draw_ops.h"

namespace brush_test {
namespace {

constexpr int kBegan = 0, kMoved = 1;

// Painted pixels (red above half) and their centre.
struct Painted {
  int count = 0;
  double cx = 0, cy = 0;
};
Painted PaintedIn(const vesk::Image& image, int x0, int y0, int x1, int y1) {
  Painted p;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
      if (image.pixel(x, y)[0] < 128) continue;
      ++p.count;
      p.cx += x + 0.5;
      p.cy += y + 0.5;
    }
  }
  if (p.count) p.cx /= p.count, p.cy /= p.count;
  return p;
}

class StampGpuTest : public BrushWorld {
 protected:
  void SetUp() override {
    BrushWorld::SetUp();
    material->SetColor("_TintColor", vesk::Color{1, 0, 0, 1});
  }
  // The spacing is part of the size record: set it first.
  void Start(float paintIntervalRatio) {
    brush->PaintIntervalRatio = paintIntervalRatio;
    UseTarget(200, 100, 0.1f);  // 20 x 20 px stamps
  }
};

TEST_F(StampGpuTest, StampsLandWhereTheStrokeEngineComputedThem) {
  Start(2);  // 56 px apart: stamps do not touch
  ASSERT_EQ(Touch({0.25f, 0.4f}, kBegan), 1);
  ASSERT_EQ(Touch({0.85f, 0.4f}, kMoved), 2);
  ASSERT_EQ(brush->stamps.size(), 3u);
  const vesk::Image image = ReadTarget();
  int total = 0;
  for (const RecordingBrush::Stamp& s : brush->stamps) {
    const int x = int(s.position.x), y = int(s.position.y);
    const Painted p = PaintedIn(image, x - 15, y - 15, x + 15, y + 15);
    EXPECT_EQ(p.count, 400) << "a full 20 x 20 stamp at " << s.position.x << ", " << s.position.y;
    EXPECT_NEAR(p.cx, s.position.x, 0.5);
    EXPECT_NEAR(p.cy, s.position.y, 0.5);
    total += p.count;
  }
  EXPECT_EQ(PaintedIn(image, 0, 0, 200, 100).count, total) << "nothing painted between the stamps";
  if (HasFailure()) vesk::test::WriteForReview("stamps_land", image);
}

TEST_F(StampGpuTest, RotatedStampTurnsAboutItsCentre) {
  brush->EnableRotate = true;
  // A press draws at 180 degrees, which looks like no turn; a 45 degree move turns it.
  Start(1);  // 28 px steps: one stamp for this move
  Touch({0.2f, 0.2f}, kBegan, false);
  ASSERT_EQ(Touch({0.2f + 0.1f, 0.2f + 0.2f}, kMoved, false), 1);
  const vesk::Vector2 c = brush->stamps.at(0).position;
  ASSERT_NEAR(brush->stamps[0].angle, 45, 1e-3);
  const vesk::Image image = ReadTarget();
  auto painted = [&](float dx, float dy) { return image.pixel(int(c.x + dx), int(c.y + dy))[0] > 128; };
  // Half side 10: the diamond reaches 14 px along the axes, 7 px along the diagonals.
  EXPECT_TRUE(painted(0, 0));
  EXPECT_TRUE(painted(12.5f, 0));
  EXPECT_TRUE(painted(0, -12.5f));
  EXPECT_FALSE(painted(8.5f, 8.5f));
  EXPECT_FALSE(painted(-8.5f, -8.5f));
}

TEST_F(StampGpuTest, AFrameOfStampsIsOneDraw) {
  Start(0.05f);  // steps of the 5 px minimum
  runtime->mainThread().Post([&] {
    brush->Paint({0.05f, 0.5f}, kBegan, true);
    brush->Paint({0.95f, 0.5f}, kMoved, true);
    brush->Paint({0.95f, 0.9f}, kMoved, true);
  });
  const uint64_t before = vesk::gl::DrawsIssued();
  Frames(1);
  EXPECT_EQ(vesk::gl::DrawsIssued() - before, 1u);
  EXPECT_GT(brush->stamps.size(), 40u);
  // Drawn once: the next frame draws nothing more.
  const uint64_t after = vesk::gl::DrawsIssued();
  Frames(2);
  EXPECT_EQ(vesk::gl::DrawsIssued(), after);
  EXPECT_EQ(brush->recordedStampCount(), 0u);
  // Every stamp is there: the stroke is one band from x = 10 to 190 at y = 50 and up the side.
  const vesk::Image image = ReadTarget();
  EXPECT_GT(PaintedIn(image, 10, 45, 190, 55).count, 180 * 10 - 10);
  EXPECT_GT(PaintedIn(image, 185, 55, 195, 85).count, 10 * 30 - 10);
}

TEST_F(StampGpuTest, ValuesChangedBetweenStampsStartANewDraw) {
  Start(2);
  runtime->mainThread().Post([&] {
    brush->Paint({0.1f, 0.5f}, kBegan, true);
    brush->PaintMaterialPropertyBlock().SetColor("_TintColor", vesk::Color{0, 1, 0, 1});
    brush->Paint({0.9f, 0.5f}, kMoved, true);
  });
  Frames(1);
  const vesk::Image image = ReadTarget();
  const uint8_t* first = image.pixel(20, 50);
  const uint8_t* last = image.pixel(int(brush->stamps.back().position.x), 50);
  EXPECT_GT(first[0], 200);  // red, recorded before the change
  EXPECT_LT(first[1], 50);
  EXPECT_LT(last[0], 50);    // green after it
  EXPECT_GT(last[1], 200);
}

TEST_F(StampGpuTest, SoftStampFadesAtItsRimAndIntensityScalesIt) {
  UseSoftStamp();
  brush->PaintIntervalRatio = 1;
  UseTarget(200, 100, 0.3f);  // 60 px
  material->SetFloat("_Intensity", 0.5f);
  ASSERT_EQ(Touch({0.5f, 0.5f}, kBegan), 1);
  const vesk::Image image = ReadTarget();
  const int red = image.pixel(100, 50)[0];
  EXPECT_NEAR(red, 128, 3) << "the core at half intensity";
  // Along a radius the coverage falls without steps, to nothing at the rim.
  int previous = red;
  for (int dx = 1; dx <= 30; ++dx) {
    const int v = image.pixel(100 + dx, 50)[0];
    EXPECT_LE(v, previous + 1) << dx;
    previous = v;
  }
  EXPECT_LT(image.pixel(129, 50)[0], 4);
  EXPECT_GT(image.pixel(118, 50)[0], 40) << "still part-covered between core and rim";
  EXPECT_LT(image.pixel(118, 50)[0], 115);
}

}  // namespace
}  // namespace brush_test
