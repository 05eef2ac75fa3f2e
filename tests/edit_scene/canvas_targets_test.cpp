#include <gtest/gtest.h>

#include <optional>

#include "edit_scene/canvas_targets.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Message::CanvasMath {
namespace {

const Vector2 kScreen{1080, 1920};
const Vector2 kCanvas{1080, 810};
const Vector2 kCentre{540, 960};

CanvasView View(float scale, Vector2 offset, float minScale = 1, float maxScale = 10) {
  return {kScreen, kCanvas, offset, scale, minScale, maxScale};
}

void Expect(const std::optional<CanvasTransform>& t, float scale, Vector2 offset) {
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->scale, scale);
  EXPECT_NEAR(t->size.x, kCanvas.x * scale, 1e-2f);
  EXPECT_NEAR(t->size.y, kCanvas.y * scale, 1e-2f);
  EXPECT_NEAR(t->offset.x, offset.x, 1e-3f);
  EXPECT_NEAR(t->offset.y, offset.y, 1e-3f);
}

TEST(CanvasTargets, GesturesUseTheWantedScaleAsAbsoluteWithoutLimits) {
  // A pan event asks for scale 1, so a zoomed canvas drops to 1 and, with no overhang at
  // scale 1, to the centre, whatever the pan.
  Expect(GestureTarget(View(3, {400, 200}), {25, -10}, {0, 0}, 1), 1, {0, 0});
  // A pinch event's multiplier becomes the scale; the limits 1..10 of the view do not apply.
  Expect(GestureTarget(View(3, {0, 0}), {0, 0}, kCentre, 0.5f), 0.5f, {270, 202.5f});
  Expect(GestureTarget(View(1, {0, 0}), {0, 0}, kCentre, 40), 40, {0, 0});
  // About a focus off the centre the offset follows the focus, within the overhang.
  Expect(GestureTarget(View(1, {0, 0}), {0, 0}, {640, 960}, 1.2f), 1.2f, {-20, 0});
}

TEST(CanvasTargets, SpringBackReturnsToScaleOneOrTheNearestLimit) {
  struct Case {
    const char* name;
    CanvasView view;
    Vector2 focus;
    float scale;
    Vector2 offset;
    float wanted = 1;
  };
  const Case cases[] = {
      {"zoomed out below the limit", View(0.5f, {270, 202.5f}), kCentre, 1, {0, 0}},
      {"a zoomed canvas inside the limits still returns to scale 1", View(2, {900, 300}), kCentre, 1, {0, 0}},
      {"zoomed in past the upper limit", View(12, {500, 0}, 1, 10), kCentre, 1, {0, 0}},
      {"limits that exclude 1", View(2, {0, 0}, 3, 10), kCentre, 3, {0, 0}},
      {"limits that exclude 1, about a focus", View(2, {0, 0}, 3, 10), {640, 960}, 3, {-50, 0}},
      // After a pinch the canvas keeps the scale it was left at when the limits allow it,
      // panned no further than it overhangs the screen.
      {"keeping an allowed scale", View(2, {900, 300}), kCentre, 2, {540, 0}, 2},
      {"keeping a scale past the limit", View(12, {0, 0}), kCentre, 10, {0, 0}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expect(SpringBackTarget(c.view, c.focus, c.wanted), c.scale, c.offset);
  }
}

TEST(CanvasTargets, ViewPortFitAndAnimation) {
  // Refitting from any offset and scale goes back to scale 1 at the centre when the limits
  // include 1, or to the nearest limit otherwise.
  Expect(ViewPortFitTarget(View(1, {0, 0}), {300, -40}, 2.5f), 1, {0, 0});
  Expect(ViewPortFitTarget(View(1, {0, 0}, 2, 10), {100, 0}, 4), 2, {50, 0});

  // CanvasAnimationTo: the wanted scale is the host's scale over the current one, focus
  // and offset are fractions of the screen, and the pan limit holds.
  Expect(CanvasAnimationTarget(View(2, {0, 0}), {0.5f, 0.5f}, 8, {0.25f, 0}), 4, {270, 0});
  Expect(CanvasAnimationTarget(View(2, {0, 0}), {0.5f, 0.5f}, 8, {2, 0}), 4, {1620, 0});
  Expect(CanvasAnimationTarget(View(1, {0, 0}), {0.5f, 0.5f}, 50, {0, 0}), 10, {0, 0});
}

TEST(CanvasTargets, HostPinchScalesWithinItsOwnLimits) {
  // Pressed at canvas scale 2, the host's scale 1.5 asks for 3.
  Expect(HostPinchTarget(View(2, {0, 0}), {0, 0}, kCentre, 1.5f * 2, 1, 10), 3, {0, 0});
  Expect(HostPinchTarget(View(2, {0, 0}), {0, 0}, kCentre, 1.5f * 2, 1, 2.5f), 2.5f, {0, 0});
  // The focus moved by (30, 0) between events pans by as much, without pan limit.
  Expect(HostPinchTarget(View(2, {0, 0}), {30, 0}, kCentre, 2, 1, 10), 2, {30, 0});
}

TEST(CanvasTargets, AnimationValuesRoundTrip) {
  const vesk::Vector4 v = CanvasAnimationValue({2160, 1620}, {-12, 34});
  EXPECT_EQ(v, (vesk::Vector4{2160, 1620, -12, 34}));
  Expect(CanvasTransformFromAnimationValue(v, kCanvas), 2, {-12, 34});

  vesk::test::LogCapture log;
  EXPECT_FALSE(CanvasTransformFromAnimationValue(v, {0, 0}));
  EXPECT_FALSE(CanvasTransformFromAnimationValue({-5, 1620, 0, 0}, kCanvas));  // an elastic overshoot below zero
  EXPECT_EQ(log.count("Canvas animation value"), 2u);
  EXPECT_FALSE(SpringBackTarget(CanvasView{}, kCentre));
}

}  // namespace
}  // namespace VeskEditEngine::Message::CanvasMath
