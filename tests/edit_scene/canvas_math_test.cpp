/*
 * Checks the geometry that fits a picture to the screen, zooms and pans the resulting canvas, and
 * converts points between screen and canvas. Many expected numbers derive from a 1080 x 1920
 * screen and its fitted 1080 x 810 canvas. Transform requests start from Zoom and are then changed
 * field by field; the coordinate tests share kZoomedView. Sizes that are not positive must give an
 * empty result and a logged refusal, whereas bad pans, offsets or scale limits must still give a
 * finite canvas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "edit_scene/canvas_math.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Message::CanvasMath {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

const Vector2 kScreen{1080, 1920};
const Vector2 kCanvas{1080, 810};  // a 4:3 picture fitted to kScreen

void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(CanvasBestFitSize, FitsThePictureWithEvenSides) {
  struct Case {
    Vector2 picture, screen, expected;
  };
  // The side that meets the screen first sets the scale. 4000 x 3000 fills the width, giving 1080
  // * 3000 / 4000 = 810; a square on a 1920 x 1080 screen is held by the height, giving 1080 both
  // ways. The results are whole even numbers, so they are compared exactly.
  const Case cases[] = {
      {{4000, 3000}, kScreen, {1080, 810}},
      {{3000, 4000}, kScreen, {1080, 1440}},
      {{1001, 3000}, kScreen, {642, 1920}},  // 640.64 rounds up to 641, then to even 642
      {{1080, 1920}, kScreen, {1080, 1920}},
      {{1000, 1000}, {1920, 1080}, {1080, 1080}},
      {{3, 1}, {1920, 1080}, {1920, 640}},
      {{1, 5000}, kScreen, {2, 1920}},        // a sliver still gets two pixels
  };
  for (const Case& c : cases) {
    const std::optional<Vector2> fit = CalculateCanvasBestFitSize(c.picture, c.screen);
    ASSERT_TRUE(fit) << c.picture.x << "x" << c.picture.y;
    EXPECT_EQ(*fit, c.expected) << c.picture.x << "x" << c.picture.y;
  }
}

TEST(CanvasBestFitSize, RefusesSizesThatAreNotPositive) {
  const Vector2 bad[] = {{0, 0}, {0, 3000}, {4000, -1}, {kNaN, 3000}, {4000, kInf}};
  for (const Vector2 size : bad) {
    // Each bad size is tried as the picture and as the screen, with a valid partner, so the
    // refusal can only come from it.
    for (const bool asScreen : {false, true}) {
      vesk::test::LogCapture log;
      const std::optional<Vector2> fit =
          asScreen ? CalculateCanvasBestFitSize({4000, 3000}, size) : CalculateCanvasBestFitSize(size, kScreen);
      EXPECT_FALSE(fit) << size.x << "x" << size.y;
      EXPECT_EQ(log.count("CalculateCanvasBestFitSize refused"), 1u);
    }
  }
  // So thin that the other side rounds to nothing.
  vesk::test::LogCapture log;
  // Both sides are positive and finite, so they are not refused as sizes, but 1080 * 1e-30 / 1e30
  // is far below the smallest float. This refusal has its own message.
  EXPECT_FALSE(CalculateCanvasBestFitSize({1e30f, 1e-30f}, kScreen));
  EXPECT_EQ(log.count("too narrow"), 1u);
}

TEST(CameraViewPort, CoversTheScreenAndThePicture) {
  // The orthographic sizes are half heights: 1920 / 2 = 960 for the screen and 3000 / 2 = 1500 for
  // the picture, each with the aspect of its own rectangle.
  const std::optional<CameraViewPort> v = CalculateCameraViewPort({4000, 3000}, kScreen);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ScreenSize, kScreen);
  EXPECT_EQ(v->OriginalTextureSize, (Vector2{4000, 3000}));
  EXPECT_EQ(v->OriginalCanvasSize, kCanvas);
  EXPECT_EQ(v->mainOrthographicSize, 960);
  EXPECT_FLOAT_EQ(v->mainAspect, 1080.f / 1920);
  EXPECT_EQ(v->extensionOrthographicSize, 1500);
  EXPECT_FLOAT_EQ(v->extensionAspect, 4.f / 3);
  EXPECT_EQ(v->backgroundLocalScale, (Vector3{1080, 1920, 1}));
  EXPECT_EQ(v->backgroundLocalPosition, (Vector3{0, 0, 499}));

  vesk::test::LogCapture log;
  EXPECT_FALSE(CalculateCameraViewPort({0, 3000}, kScreen));
  EXPECT_FALSE(CalculateCameraViewPort({4000, 3000}, {0, 0}));
  EXPECT_EQ(log.count("refused"), 2u);
}

// Base request: the fitted canvas at scale 1 with no pan and the focus at the screen's centre, so
// zooming in alone adds no offset. wantedScale is the scale to reach, not a factor on the current
// one: from scale 2, a request of 4 ends at 4, not 8.
CanvasTransformRequest Zoom(float wantedScale, float minScale, float maxScale, bool limit) {
  CanvasTransformRequest q;
  q.canvasCurrentOffset = {0, 0};
  q.canvasCurrentScale = 1;
  q.canvasOrigSize = kCanvas;
  q.screenSize = kScreen;
  q.canvasCenterPoint = kScreen * 0.5f;
  q.canvasDeltaScale = wantedScale;
  q.minScale = minScale;
  q.maxScale = maxScale;
  q.limitTranform = limit;
  return q;
}

TEST(CanvasTransform, ZoomsAboutTheCentreWithinTheLimits) {
  struct Case {
    const char* name;
    CanvasTransformRequest request;
    Vector2 size, offset;
    float scale;
    Vector2 overhangOffset;
  };
  auto with = [](CanvasTransformRequest q, auto change) {
    change(q);
    return q;
  };
  // offset and overhangOffset differ in their bound. overhangOffset is held to half of what the
  // canvas has grown over its fitted size: at scale 2 that is 540 across and (1620 - 810) / 2 =
  // 405 vertically, so a vertical pan of 300 passes. With the pan limit, offset is held to the
  // overhang over the screen instead, and the same pan gives 0. At scale 0.5 half the growth is
  // (540 - 1080) / 2 = -270, which yields 270. For the off-centre focus, (740 - 540) * (1 - 2) =
  // -200.
  const Case cases[] = {
      {"zoom in", Zoom(2, 1, 10, true), {2160, 1620}, {0, 0}, 2, {0, 0}},
      {"pan beyond the overhang", with(Zoom(2, 1, 10, true), [](auto& q) { q.canvasDeltaOffsetX = 2000; }),
       {2160, 1620}, {540, 0}, 2, {540, 0}},
      // Overhang over the screen: x (2160 - 1080) / 2 = 540, y (1620 - 1920) / 2 < 0, so no vertical pan.
      {"vertical pan at scale 2 is held by the screen",
       with(Zoom(2, 1, 10, true), [](auto& q) { q.canvasDeltaOffsetY = 300; }), {2160, 1620}, {0, 0}, 2, {0, 300}},
      {"the same without pan limit",
       with(Zoom(2, 1, 10, false), [](auto& q) { q.canvasDeltaOffsetY = 300; }), {2160, 1620}, {0, 300}, 2,
       {0, 300}},
      // Below scale 1 the low bound wins: the offset sits at +|half| for anything below it.
      {"zoom out without pan limit", Zoom(0.5f, 0, 10, false), {540, 405}, {270, 202.5f}, 0.5f, {270, 202.5f}},
      {"zoom out with pan limit", Zoom(0.5f, 0, 10, true), {540, 405}, {0, 0}, 0.5f, {270, 202.5f}},
      {"above the upper limit", Zoom(20, 1, 10, false), {10800, 8100}, {0, 0}, 10, {0, 0}},
      {"below the lower limit", Zoom(0.2f, 0.85f, 10, false), {918, 688.5f}, {81, 60.75f}, 0.85f, {81, 60.75f}},
      {"limits crossed: the upper one wins", Zoom(3, 5, 2, false), {2160, 1620}, {0, 0}, 2, {0, 0}},
      // Zooming about a point right of the centre moves the canvas left of it.
      {"off-centre focus", with(Zoom(2, 1, 10, false), [](auto& q) { q.canvasCenterPoint = {740, 960}; }),
       {2160, 1620}, {-200, 0}, 2, {-200, 0}},
      // From scale 2 at offset (300, 0) to 4 about the centre: the offset doubles with the scale.
      {"offset scales with the zoom", with(Zoom(4, 1, 10, false), [](auto& q) {
         q.canvasCurrentScale = 2;
         q.canvasCurrentOffset = {300, 0};
       }),
       {4320, 3240}, {600, 0}, 4, {600, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vesk::test::LogCapture log;
    const std::optional<CanvasTransform> t = CalculateCanvasTransform(c.request);
    ASSERT_TRUE(t);
    ExpectNear(t->size, c.size);
    ExpectNear(t->offset, c.offset);
    EXPECT_FLOAT_EQ(t->scale, c.scale);
    ExpectNear(t->overhangOffset, c.overhangOffset);
    // Clamping a scale or a pan is ordinary and must not log anything.
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(CanvasTransform, BadNumbersGiveAFiniteCanvas) {
  struct Case {
    const char* name;
    void (*change)(CanvasTransformRequest&);
    float scale;
  };
  const Case cases[] = {
      {"NaN wanted scale takes the lower limit", [](auto& q) { q.canvasDeltaScale = kNaN; q.minScale = 1.5f; }, 1.5f},
      {"NaN limits keep the current scale", [](auto& q) { q.minScale = q.maxScale = kNaN; q.canvasCurrentScale = 3; }, 3},
      {"scale 0 is raised to the smallest canvas", [](auto& q) { q.canvasDeltaScale = q.minScale = 0; }, kMinimumCanvasScale},
      {"no upper limit stops at the largest canvas", [](auto& q) { q.canvasDeltaScale = q.maxScale = kMaxFloat; },
       kMaximumCanvasScale},
      {"current scale 0", [](auto& q) { q.canvasCurrentScale = 0; q.canvasCurrentOffset = {100, 100}; }, 2},
      {"NaN pan and centre", [](auto& q) { q.canvasDeltaOffsetX = kNaN; q.canvasCenterPoint = {kNaN, 0}; }, 2},
      {"infinite offset", [](auto& q) { q.canvasCurrentOffset = {kInf, -kInf}; }, 2},
      {"huge offset at a tiny current scale overflows", [](auto& q) { q.canvasCurrentOffset = {kMaxFloat, 0};
         q.canvasCurrentScale = kMinimumCanvasScale; q.canvasCenterPoint = {-kMaxFloat, 0}; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasTransformRequest q = Zoom(2, 1, 10, false);
    // Widens the limits to 0 and the largest float before the row's change is applied, so a row's
    // own limits survive and the other rows are not clamped to 1..10.
    q.maxScale = kMaxFloat;
    q.minScale = 0;
    c.change(q);
    const std::optional<CanvasTransform> t = CalculateCanvasTransform(q);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->scale, c.scale);
    EXPECT_TRUE(std::isfinite(t->size.x) && std::isfinite(t->size.y));
    EXPECT_TRUE(std::isfinite(t->offset.x) && std::isfinite(t->offset.y));
    // Even from a broken offset the canvas stays within half its growth over the fitted size, 540
    // at scale 2. The absolute value also covers canvases smaller than the fitted one, and the
    // tolerance absorbs rounding.
    EXPECT_LE(std::abs(t->offset.x), std::abs(t->size.x - kCanvas.x) / 2 + 1e-3f);
  }
}

TEST(CanvasTransform, RefusesACanvasOrScreenWithoutSize) {
  for (const Vector2 bad : {Vector2{0, 0}, Vector2{1080, 0}, Vector2{kNaN, 810}}) {
    vesk::test::LogCapture log;
    CanvasTransformRequest q = Zoom(2, 1, 10, true);
    q.canvasOrigSize = bad;
    EXPECT_FALSE(CalculateCanvasTransform(q));
    // Built afresh, otherwise the bad canvas size would still be in the request and hide a bad
    // screen size that gets through.
    q = Zoom(2, 1, 10, true);
    q.screenSize = bad;
    EXPECT_FALSE(CalculateCanvasTransform(q));
    EXPECT_EQ(log.count("CalculateCanvasTransform refused"), 2u);
  }
}

// Zoomed to 2160 x 1620 and panned by different amounts and signs on the two axes, so swapped axes
// or a wrong sign show up in the results.
const CanvasView kZoomedView{kScreen, kCanvas, {200, -100}, 2, 1, 10};

TEST(CanvasCoords, TextureTransformShowsTheSameCanvasPointAsTheConversion) {
  // Whatever the quads sample at a screen position must be the canvas point that a touch
  // there is converted to.
  const CanvasView views[] = {kZoomedView, {kScreen, kCanvas, {0, 0}, 1, 1, 1}, {kScreen, kCanvas, {-30, 45}, 0.5f, 0, 1}};
  for (const CanvasView& view : views) {
    const Vector2 size = view.OriginalCanvasSize * view.currentCanvasScale;
    const std::optional<CanvasTextureTransform> tex = CalculateCanvasTextureTransform(size, view.currentCanvasOffset, view.ScreenSize);
    ASSERT_TRUE(tex);
    for (const Vector2 p : {Vector2{0, 0}, Vector2{0.5f, 0.5f}, Vector2{1, 1}, Vector2{0.2f, 0.9f}}) {
      // A quad reads the texture at offset + p * tiling. For kZoomedView the tiling across is 1080
      // / 2160 = 0.5 and the offset 340 / 2160 = 0.157, so the screen's right edge reads 0.657.
      const Vector2 sampled{tex->offset.x + p.x * tex->tiling.x, tex->offset.y + p.y * tex->tiling.y};
      const std::optional<Vector2> touched = ScreenCoordsPointToNormalizedCanvasCoordsPoint(view, p, true);
      ASSERT_TRUE(touched);
      ExpectNear(*touched, sampled, 1e-5f);
    }
  }
}

TEST(CanvasCoords, CornersCentreAndRoundTrip) {
  // The zoomed canvas is 2160 x 1620, centred at (540 + 200, 960 - 100).
  const Vector2 bottomLeft{740 - 1080, 860 - 810};
  ExpectNear(*ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, bottomLeft, false), {0, 0}, 1e-6f);
  ExpectNear(*ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, {740, 860}, false), {0.5f, 0.5f}, 1e-6f);
  ExpectNear(*ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, {740 + 1080, 860 + 810}, false), {1, 1}, 1e-6f);
  // The canvas spans y 50..1670, so the screen's bottom-left corner lies just below it.
  ExpectNear(*ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, {0, 0}, true), {340.f / 2160, -50.f / 1620}, 1e-6f);
  // Points off the canvas are not clamped: (5000 + 340) / 2160 is about 2.47.
  EXPECT_GT(ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, {5000, 0}, false)->x, 1);

  for (const bool normalized : {false, true}) {
    for (const Vector2 p : {Vector2{0.1f, 0.7f}, Vector2{-0.4f, 1.3f}}) {
      const Vector2 screen = *NormalizedCanvasCoordsPointToScreenCoordsPoint(kZoomedView, p, normalized);
      ExpectNear(*ScreenCoordsPointToNormalizedCanvasCoordsPoint(kZoomedView, screen, normalized), p, 1e-5f);
    }
  }
}

TEST(CanvasCoords, RefusesDegenerateCanvasesAndPoints) {
  struct Case {
    const char* name;
    CanvasView view;
    Vector2 point;
  };
  // In the last row the point itself is finite, but 1e38 * 1080 exceeds the largest float, about
  // 3.4e38, so checking the inputs alone is not enough.
  const Case cases[] = {
      {"no picture yet", {}, {10, 10}},
      {"canvas scale 0", {kScreen, kCanvas, {}, 0, 1, 1}, {10, 10}},
      {"NaN offset", {kScreen, kCanvas, {kNaN, 0}, 1, 1, 1}, {10, 10}},
      {"NaN point (empty host field)", kZoomedView, {kNaN, 0.5f}},
      {"a finite point whose screen position overflows", kZoomedView, {1e38f, 0.5f}},
  };
  for (const Case& c : cases) {
    vesk::test::LogCapture log;
    EXPECT_FALSE(ScreenCoordsPointToNormalizedCanvasCoordsPoint(c.view, c.point, true)) << c.name;
    EXPECT_FALSE(NormalizedCanvasCoordsPointToScreenCoordsPoint(c.view, c.point, true)) << c.name;
    EXPECT_EQ(log.count("refused"), 2u) << c.name;
  }
  vesk::test::LogCapture log;
  EXPECT_FALSE(CalculateCanvasTextureTransform({0, 810}, {}, kScreen));
  EXPECT_FALSE(CalculateCanvasTextureTransform(kCanvas, {kInf, 0}, kScreen));
  EXPECT_EQ(log.count("CalculateCanvasTextureTransform refused"), 2u);
}

}  // namespace
}  // namespace VeskEditEngine::Message::CanvasMath
