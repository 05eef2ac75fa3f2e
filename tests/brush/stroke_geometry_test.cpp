// Stroke geometry on the CPU side: the size record, stamp angles, and where the straight
// and smoothed paths put their stamps for given touches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brush/kal_brush_config.h"
#include "brush/stroke_curve.h"
#include "brush_fixture.h"
#include "support/log_capture.h"

namespace brush_test {
namespace {

using VeskEditEngine::Brush::KalBrushConfig;
using VeskEditEngine::Brush::KalBrushSizeCalculateMode;
namespace SC = VeskEditEngine::Brush::StrokeCurve;

constexpr int kBegan = 0, kMoved = 1, kEnded = 3;

TEST(KalBrushConfigTest, SizesFollowTheTargetWidthAndTheStampShape) {
  struct Case {
    const char* why;
    float sx, sy, n, r, d;
    KalBrushSizeCalculateMode mode;
    vesk::Vector2 brush;
    float spacing;
    vesk::Vector2 quad;
  };
  const float diagonal100 = std::sqrt(2.0f) * 100;
  const Case cases[] = {
      {"square stamp, a tenth of 1000 px", 64, 64, 0.1f, 0.25f, 1, KalBrushSizeCalculateMode::Auto, {100, 100},
       diagonal100 * 0.25f, {100, 100}},
      {"wide stamp, Auto: the longer side is w", 200, 100, 0.1f, 1, 1, KalBrushSizeCalculateMode::Auto, {100, 50},
       std::hypot(100.0f, 50.0f), {100, 50}},
      {"wide stamp, BaseHeight", 200, 100, 0.1f, 1, 1, KalBrushSizeCalculateMode::BaseHeight, {200, 100},
       std::hypot(200.0f, 100.0f), {200, 100}},
      {"tall stamp, Auto: by height", 100, 200, 0.1f, 1, 1, KalBrushSizeCalculateMode::Auto, {50, 100},
       std::hypot(50.0f, 100.0f), {50, 100}},
      {"tall stamp, BaseWidth", 100, 200, 0.1f, 1, 1, KalBrushSizeCalculateMode::BaseWidth, {100, 200},
       std::hypot(100.0f, 200.0f), {100, 200}},
      {"display ratio scales only the drawn quad", 64, 64, 0.1f, 1, 1.5f, KalBrushSizeCalculateMode::Auto,
       {100, 100}, diagonal100, {150, 150}},
      {"tiny sizes are raised to one pixel", 64, 64, 0.0001f, 1, 1, KalBrushSizeCalculateMode::Auto, {1, 1},
       std::sqrt(2.0f), {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const KalBrushConfig config(1000, 800, c.sx, c.sy, c.n, c.r, c.d, c.mode, false);
    EXPECT_FLOAT_EQ(config.BrushSize.x, c.brush.x);
    EXPECT_FLOAT_EQ(config.BrushSize.y, c.brush.y);
    EXPECT_NEAR(config.DistancePerPaint, c.spacing, 1e-3);
    EXPECT_FLOAT_EQ(config.DrawQuadSize.x, c.quad.x);
    EXPECT_FLOAT_EQ(config.DrawQuadSize.y, c.quad.y);
    EXPECT_FLOAT_EQ(config.SqrtBrushLength, c.brush.magnitude());
    EXPECT_FLOAT_EQ(config.BrushSizeNormalized, c.n);
  }
}

TEST(KalBrushConfigTest, ValidRangeKeepsTheQuadInsideOnlyWithEdgeDetection) {
  const KalBrushConfig inside(1000, 800, 64, 64, 0.1f, 1, 1.5f, KalBrushSizeCalculateMode::Auto, true);
  const KalBrushConfig overhang(1000, 800, 64, 64, 0.1f, 1, 1.5f, KalBrushSizeCalculateMode::Auto, false);
  // With the edge flag the drawn quad (150 px) counts; without it half the brush (100 px).
  EXPECT_FLOAT_EQ(inside.ValidPaintPointRange.x, 75);
  EXPECT_FLOAT_EQ(inside.ValidPaintPointRange.y, 75);
  EXPECT_FLOAT_EQ(inside.ValidPaintPointRange.z, 925);
  EXPECT_FLOAT_EQ(inside.ValidPaintPointRange.w, 725);
  EXPECT_FLOAT_EQ(overhang.ValidPaintPointRange.x, -50);
  EXPECT_FLOAT_EQ(overhang.ValidPaintPointRange.y, -50);
  EXPECT_FLOAT_EQ(overhang.ValidPaintPointRange.z, 1050);
  EXPECT_FLOAT_EQ(overhang.ValidPaintPointRange.w, 850);
}

TEST(StrokeCurveTest, CalcAngleCoversEveryQuadrant) {
  struct Case {
    vesk::Vector2 cur;
    float degrees;
  };
  const Case cases[] = {{{1, 0}, 0},    {{1, 1}, 45},    {{0, 1}, 90},    {{-1, 1}, 135}, {{-1, 0}, 180},
                        {{-1, -1}, 225}, {{0, -1}, 270}, {{1, -1}, 315}, {{0, 0}, 180},  {{2, 1}, 26.565f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(SC::CalcAngle(c.cur + vesk::Vector2{5, 5}, {5, 5}), c.degrees, 1e-3) << c.cur.x << "," << c.cur.y;
  }
}

// Arc length by Simpson's rule on the speed, as an independent reference.
float NumericLength(const SC::Quadratic& q, float u) {
  const int n = 2000;
  const float h = u / n;
  float sum = q.Speed(0) + q.Speed(u);
  for (int i = 1; i < n; ++i) sum += q.Speed(i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

TEST(StrokeCurveTest, ClosedFormLengthAndItsInverseMatchTheCurve) {
  const SC::Quadratic curves[] = {
      {{0, 0}, {50, 80}, {100, 0}},     // a symmetric arch
      {{10, 10}, {200, 15}, {60, 90}},  // a sharp, lopsided turn
      {{0, 0}, {0, 0}, {50, 0}},        // starting at rest (speed 0 at u = 0)
  };
  for (const SC::Quadratic& q : curves) {
    const float total = NumericLength(q, 1);
    EXPECT_NEAR(q.Length(1), total, total * 2e-3);
    for (float fraction : {0.25f, 0.5f, 0.8f}) {
      const float l = total * fraction;
      const float u = q.InvertLength(fraction, l);
      EXPECT_NEAR(NumericLength(q, u), l, total * 3e-3) << "fraction " << fraction;
    }
  }
  // No bend: no closed form length, and the inverse keeps the starting parameter.
  const SC::Quadratic straight({0, 0}, {50, 0}, {100, 0});
  EXPECT_EQ(straight.Length(1), 0);
  EXPECT_FLOAT_EQ(straight.InvertLength(0.3f, 0), 0.3f);
  // A curve that does not move at all has no speed to iterate with.
  EXPECT_EQ(SC::Quadratic({5, 5}, {5, 5}, {5, 5}).InvertLength(0.5f, 1), 0);
}

// A 1000 x 800 target with a 100 x 100 brush (spacing 0.25 of the diagonal: 35 px steps).
class StrokeTest : public BrushWorld {
 protected:
  void SetUp() override {
    BrushWorld::SetUp();
    brush->PaintIntervalRatio = 0.25f;
    UseTarget(1000, 800, 0.1f);
  }
  static vesk::Vector2 At(float x, float y) { return {x / 1000, y / 800}; }

  // The stamps recorded since the last call.
  std::vector<RecordingBrush::Stamp> Take() {
    std::vector<RecordingBrush::Stamp> taken = brush->stamps;
    brush->stamps.clear();
    return taken;
  }
  static void ExpectStamps(const std::vector<RecordingBrush::Stamp>& actual,
                           const std::vector<RecordingBrush::Stamp>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
      EXPECT_NEAR(actual[i].position.x, expected[i].position.x, 0.01f) << "stamp " << i;
      EXPECT_NEAR(actual[i].position.y, expected[i].position.y, 0.01f) << "stamp " << i;
      EXPECT_NEAR(actual[i].angle, expected[i].angle, 0.01f) << "stamp " << i;
    }
  }
};

TEST_F(StrokeTest, StraightStrokeStepsFromTheLastStampAndCarriesTheRest) {
  brush->EnableRotate = true;
  vesk::test::LogCapture log;
  struct Row {
    const char* why;
    vesk::Vector2 pixel;
    int phase;
    std::vector<RecordingBrush::Stamp> stamps;
  };
  const std::vector<Row> rows = {
      {"a press draws one stamp on the touch point, at 180 degrees", {100, 80}, kBegan, {{{100, 80}, 180}}},
      {"100 px to the right: steps of 35 px from the press", {200, 80}, kMoved, {{{135, 80}, 0}, {{170, 80}, 0}}},
      {"20 px further up is less than a step: nothing", {170, 100}, kMoved, {}},
      {"then 80 px up from the last stamp", {170, 160}, kMoved, {{{170, 115}, 90}, {{170, 150}, 90}}},
      {"down and to the left", {140, 120}, kMoved, {{{145.25f, 125.25f}, 225}}},
      {"the end of a stroke never draws", {50, 50}, kEnded, {}},
      {"the next press starts afresh", {145.25f, 125.25f}, kBegan, {{{145.25f, 125.25f}, 180}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const int count = Touch(At(row.pixel.x, row.pixel.y), row.phase);
    EXPECT_EQ(count, int(row.stamps.size()));
    ExpectStamps(Take(), row.stamps);
  }
  EXPECT_TRUE(log.contains("抬起事件不绘制！"));
  EXPECT_TRUE(brush->IisValidBurshPaint());
}

TEST_F(StrokeTest, StraightStrokeWithoutFirstDrawOrRotationOrAtTheEdges) {
  // No stamp on the press; the first lies one step away, turned by 0 without rotation.
  EXPECT_EQ(Touch(At(500, 400), kBegan, false), 0);
  EXPECT_EQ(Touch(At(550, 400), kMoved, false), 1);
  ExpectStamps(Take(), {{{535, 400}, 0}});

  // Adaptive spacing: a 50 px move takes one step of the full spacing (35 px), never
  // less than 5 px.
  brush->AutoAdjustPaintInterval = true;
  Touch(At(500, 100), kBegan, false);
  EXPECT_EQ(Touch(At(500, 150), kMoved, false), 1);
  ExpectStamps(Take(), {{{500, 135}, 0}});

  // A centre 20 px from the edge is valid when the stamp may hang over the edge, not when
  // it must stay inside.
  brush->AutoAdjustPaintInterval = false;
  EXPECT_EQ(Touch(At(20, 400), kBegan), 1);
  brush->EnableEdgeDetect = true;
  brush->BrushSizeNormalized = 0.1001f;  // a new size record, built with the edge flag
  brush->UpdateBrush();
  Take();
  EXPECT_EQ(Touch(At(20, 300), kBegan), 0);
  EXPECT_EQ(Touch(At(60, 300), kBegan), 1);
}

TEST_F(StrokeTest, SmoothedStrokeFollowsMidpointCurves) {
  brush->EnableSmoothPoint = true;
  brush->EnableRotate = true;
  vesk::test::LogCapture log;
  // The press only reports itself; the first curve runs from the press to the midpoint
  // of the first move (one stamp at its end); straight curves put stamps at equal steps
  // of the chord (100 px chord / 35 px: 2 stamps); a curve shorter than a step drops its
  // newest point, whose successor then makes the curve.
  struct Row {
    const char* why;
    vesk::Vector2 pixel;
    int phase;
    int count;
    std::vector<RecordingBrush::Stamp> stamps;
  };
  const std::vector<Row> rows = {
      {"press", {100, 100}, kBegan, 1, {{{100, 100}, 0}}},
      {"first move", {200, 100}, kMoved, 1, {{{150, 100}, 0}}},
      {"second move", {300, 100}, kMoved, 2, {{{200, 100}, 0}, {{250, 100}, 0}}},
      {"too short a curve", {260, 100}, kMoved, 0, {}},
      {"its successor", {400, 100}, kMoved, 2, {{{300, 100}, 0}, {{350, 100}, 0}}},
      {"turning up", {400, 200}, kMoved, 2, {}},
      {"the end", {400, 300}, kEnded, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Touch(At(row.pixel.x, row.pixel.y), row.phase), row.count);
    const std::vector<RecordingBrush::Stamp> stamps = Take();
    if (!row.stamps.empty()) ExpectStamps(stamps, row.stamps);
    if (std::string(row.why) == "turning up") {
      // From (350, 100) round the corner at (400, 100) to (400, 150), evenly by arc length.
      ASSERT_EQ(stamps.size(), 2u);
      const SC::Quadratic turn({350, 100}, {400, 100}, {400, 150});
      // The arc length is taken in whole pixels, so the last stamp falls just short of the end.
      const float half = turn.InvertLength(0.5f, float(int(turn.Length(1) * 0.5f)));
      const float end = turn.InvertLength(1, float(int(turn.Length(1))));
      EXPECT_NEAR(stamps[0].position.x, turn.At(half).x, 0.01f);
      EXPECT_NEAR(stamps[0].position.y, turn.At(half).y, 0.01f);
      EXPECT_NEAR(stamps[1].position.x, turn.At(end).x, 0.01f);
      EXPECT_NEAR(stamps[1].position.y, turn.At(end).y, 0.01f);
      EXPECT_LT(end, 1);
      EXPECT_NEAR(turn.At(end).y, 150, 2);
      EXPECT_NEAR(stamps[0].angle, SC::CalcAngle(turn.At(half), {350, 100}), 0.01f);
    }
  }
  EXPECT_EQ(log.count("按下事件不绘制！"), 1u);
}

TEST_F(StrokeTest, RefusedTouchesAreLoggedAndDrawNothing) {
  vesk::test::LogCapture log;
  EXPECT_EQ(Touch(At(100, 100), kBegan), 1);
  EXPECT_EQ(Touch(At(100, 100), kMoved), 0);  // unmoved
  EXPECT_TRUE(log.contains("跳过2"));
  // Ending on the last stamp still ends the stroke: a new press there draws.
  EXPECT_EQ(Touch(At(100, 100), kEnded), 0);
  EXPECT_EQ(Touch(At(100, 100), kBegan), 1);

  for (vesk::Vector2 bad : {vesk::Vector2{NAN, 0.5f}, vesk::Vector2{0.5f, INFINITY}, vesk::Vector2{40, 0.5f}}) {
    EXPECT_EQ(Touch(bad, kMoved), 0);
  }
  EXPECT_EQ(log.count("is not near the target; ignored"), 3u);

  brush->SetEnabled(false);
  EXPECT_EQ(Touch(At(300, 300), kBegan), 0);
  EXPECT_TRUE(log.contains("跳过11：False"));
  EXPECT_TRUE(log.contains("跳过12：BrushCamera (Camera)"));
  brush->SetEnabled(true);

  brush->BrushDefaultMesh.reset();
  EXPECT_EQ(Touch(At(300, 300), kBegan), 0);
  EXPECT_TRUE(log.contains("笔刷配置错误，绘制mesh为空，跳过"));
}

TEST_F(StrokeTest, WithoutSizeRecordOrCameraNothingIsDrawn) {
  vesk::test::LogCapture log;
  brush->PainterTargetTexture = nullptr;
  brush->UpdateBrush();  // no target: no size record, no camera
  EXPECT_EQ(brush->brushConfig(), nullptr);
  EXPECT_EQ(brush->CommandBufferDependencyCamera(), nullptr);
  EXPECT_EQ(Touch(At(300, 300), kBegan), 0);
  EXPECT_TRUE(log.contains("跳过12：null"));

  // A target again, but the brush did not rebuild: every point is invalid.
  brush->PainterTargetTexture = target.get();
  brush->SetCommandBufferDependencyCamera(camera);
  EXPECT_EQ(Touch(At(300, 300), kBegan), 0);
  brush->UpdateBrush();
  EXPECT_TRUE(log.contains("笔刷初始化成功！！"));
  EXPECT_EQ(Touch(At(300, 300), kBegan), 1);
  // The same size again is not rebuilt.
  brush->UpdateBrush();
  EXPECT_TRUE(log.contains("设置的笔刷，大小已经计算过了"));
}

}  // namespace
}  // namespace brush_test
