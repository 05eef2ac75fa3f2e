/*
 * Feeds touches, host pinch messages and brush sizes to the controller and checks how they are
 * shared between the edit component and the canvas. A one-finger stroke is offered to the
 * component first, and the canvas pans only when the component does not take it; two fingers scale
 * the canvas and cancel any stroke under way. Touch input is applied by the next frame, so tests
 * queue touches and then run Frame(), while host pinch messages act at once. While an animation
 * holds the gesture lock touches are dropped, but a host pinch stops the animation and releases
 * the lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/interface_cast_error.h"
#include "platform/input/gesture_recognizer.h"
#include "platform/input/pan_gesture_recognizer.h"
#include "view_harness.h"

namespace VeskEditEngine::Message::test {
namespace {

// Touch phases as sent by the tests and as recorded by the component. Host pinch messages number
// theirs differently: there 2 ends the gesture.
constexpr int32_t kBegan = 0, kMoved = 1, kEnded = 3, kCancelled = 4;

// Starts each test from the same state: a fitted canvas with a brush component installed. The
// component lets touches go unless a test sets consumeTouches.
class Gestures : public ViewHarness {
 protected:
  void SetUp() override {
    ViewHarness::SetUp();
    Fit({4000, 3000});  // canvas (1080, 810) on (1080, 1920)
    Install(component_);
  }

  // One finger down at `from`, moved through `path` one frame each, then lifted.
  void Drag(Vector2 from, const std::vector<Vector2>& path) {
    // Each event gets its own frame, so a component that takes the stroke sees one call per event:
    // path.size() + 2 in all, and just the start and the end for an empty path.
    Touch(0, kBegan, from);
    Frame();
    for (Vector2 p : path) {
      Touch(0, kMoved, p);
      Frame();
    }
    // The finger lifts where it last was, so the end event repeats the last point and adds no
    // movement.
    Touch(0, kEnded, path.empty() ? from : path.back());
    Frame();
  }

  Vector2 CanvasPoint(Vector2 screen) {
    // Uses the canvas as it stands at the time of the call, so points to compare against must be
    // taken before the canvas moves.
    return controller_->ScreenCoordsPointToNormalizedCanvasCoordsPoint(screen, false);
  }

  size_t Count(const std::vector<int32_t>& phases, int32_t phase) {
    return static_cast<size_t>(std::count(phases.begin(), phases.end(), phase));
  }

  FakeBrushComponent component_;
};

TEST_F(Gestures, AStrokeTheComponentTakesNeverMovesTheCanvas) {
  Zoom(2, {100, 0});
  component_.consumeTouches = true;
  const Vector2 a{540, 960}, b{600, 1000}, c{700, 1000};
  // Computed before the drag. They match the recorded points only if the canvas holds still
  // throughout; for a, the left edge is at 540 + 100 - 1080 = -440, so x is 980 / 2160 = 0.454.
  const Vector2 pa = CanvasPoint(a), pb = CanvasPoint(b), pc = CanvasPoint(c);
  Drag(a, {b, c});
  // Long enough for a spring-back to finish, so a pan or reset started by mistake would show in
  // the offset below.
  Frames(20);

  ASSERT_EQ(component_.positions.size(), 4u);
  const int32_t phases[] = {kBegan, kMoved, kMoved, kEnded};
  const Vector2 points[] = {pa, pb, pc, pc};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(component_.positions[i].phase, phases[i]) << i;
    EXPECT_NEAR(component_.positions[i].point.x, points[i].x, 1e-5f) << i;
    EXPECT_NEAR(component_.positions[i].point.y, points[i].y, 1e-5f) << i;
  }
  EXPECT_EQ(component_.phases, (std::vector<int32_t>{kBegan, kMoved, kMoved, kEnded}));
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2);
  EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{100, 0}));
  EXPECT_FALSE(controller_->gestures().isGestureStarted());
}

TEST_F(Gestures, AStrokeTheComponentLetsGoPansTheCanvasAndSpringsBackInsideTheScreen) {
  struct Case {
    const char* what;
    float scale;
    Vector2 moved, springsTo;
  };
  // `moved` is the finger's travel and `springsTo` the offset after release. While dragging, the
  // looser limit against the fitted canvas applies; after release, the tighter one against the
  // screen.
  const Case cases[] = {
      // Overhang over the fitted canvas at scale 2: (540, 405). Over the screen: 540 on x,
      // none on y (the canvas is shorter than the screen), so y springs back to 0.
      {"zoomed", 2, {100, 50}, {100, 0}},
      {"zoomed, dragged past the overhang", 2, {800, 0}, {540, 0}},
      {"fitted: nowhere to pan", 1, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zoom(c.scale);
    Touch(0, kBegan, {540, 960});
    Frame();
    Touch(0, kMoved, {540 + c.moved.x, 960 + c.moved.y});
    Frame();
    // The second row travels 800 but stops at the overhang of 540. In the first row, y may reach
    // 50 during the drag although it has to return to 0 afterwards.
    const Vector2 expected{std::min(c.moved.x, 540.f), std::min(c.moved.y, 405.f)};
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, c.scale == 1 ? 0 : expected.x, 1e-3f);
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().y, c.scale == 1 ? 0 : expected.y, 1e-3f);
    EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), c.scale);
    Touch(0, kEnded, {540 + c.moved.x, 960 + c.moved.y});
    Frame();
    // Release starts the animation in all three cases, even where the offset is already at its
    // final place, so isAnimating() does not mean that the canvas will move.
    EXPECT_TRUE(controller_->canvas().isAnimating());  // springing back
    Frames(20);
    EXPECT_FALSE(controller_->canvas().isAnimating());
    EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), c.scale);
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, c.springsTo.x, 1e-3f);
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().y, c.springsTo.y, 1e-3f);
  }
}

TEST_F(Gestures, ASecondFingerCancelsTheStrokeOnce) {
  component_.consumeTouches = true;
  Touch(0, kBegan, {500, 900});
  Frame();
  Touch(0, kMoved, {520, 900});
  Frame();
  Touch(1, kBegan, {700, 900});
  Frame();
  for (int i = 1; i <= 3; ++i) {
    // The fingers part by 40 pixels a step, from 180 to 300, which is a clear pinch. None of it
    // may reach the component as a stroke.
    Touch(0, kMoved, {520.f - 20 * i, 900});
    Touch(1, kMoved, {700.f + 20 * i, 900});
    Frame();
  }
  Touch(0, kEnded, {460, 900});
  Touch(1, kEnded, {760, 900});
  Frame();

  std::vector<int32_t> positionPhases;
  for (const auto& p : component_.positions) positionPhases.push_back(p.phase);
  // One cancel and then silence: neither the pinch moves nor the two lifts add a position.
  EXPECT_EQ(positionPhases, (std::vector<int32_t>{kBegan, kMoved, kCancelled}));
  // A cancelled stroke has no meaningful position, so the component gets (0, 0) and must look at
  // the phase before using the point.
  EXPECT_EQ(component_.positions.back().point, (Vector2{0, 0}));
  // The two callbacks end differently: positions close with a cancel, while the phase callback
  // still reports an end once the fingers are up.
  EXPECT_EQ(component_.phases.back(), kEnded);
  EXPECT_FALSE(controller_->gestures().isGestureStarted());

  // The next stroke starts afresh.
  component_.positions.clear();
  Drag({300, 300}, {{310, 300}});
  ASSERT_EQ(component_.positions.size(), 3u);
  EXPECT_EQ(component_.positions.front().phase, kBegan);
  EXPECT_EQ(component_.positions.back().phase, kEnded);
}

TEST_F(Gestures, TheLastFingerOfAPinchPaintsNothing) {
  component_.consumeTouches = true;
  // Both fingers land in the same frame, so no one-finger stroke ever begins.
  Touch(0, kBegan, {400, 900});
  Touch(1, kBegan, {600, 900});
  Frame();
  Touch(0, kMoved, {350, 900});
  Touch(1, kMoved, {650, 900});
  Frame();
  Touch(1, kEnded, {650, 900});  // one finger lifts, the other goes on moving
  Frame();
  // The remaining finger travels 90 pixels, which would be a stroke if it counted as a new touch.
  // It stays part of the pinch until it lifts.
  for (int i = 1; i <= 3; ++i) {
    Touch(0, kMoved, {350.f + 30 * i, 900});
    Frame();
  }
  Touch(0, kEnded, {440, 900});
  Frame();
  EXPECT_TRUE(component_.positions.empty());

  // A one-finger stroke afterwards is a stroke again.
  Drag({300, 300}, {{310, 300}});
  EXPECT_EQ(component_.positions.size(), 3u);
}

TEST_F(Gestures, APinchScalesByTheFingersAboutTheirMidpointAndSpringsBackIntoTheLimits) {
  // Lowers only the maximum, to a value the pinch below passes on purpose.
  SetScaleLimits(controller_->canvas().CanvasMinScale(), 2.5f);
  // The midpoint is 180 pixels left of the screen's centre but level with it at y 960, so zooming
  // about it shifts the canvas along x only and y stays 0.
  const float focusX = 360;
  auto fingers = [&](float distance) {
    Touch(0, kMoved, {focusX - distance / 2, 960});
    Touch(1, kMoved, {focusX + distance / 2, 960});
    Frame();
  };
  Touch(0, kBegan, {focusX - 100, 960});
  Touch(1, kBegan, {focusX + 100, 960});
  Frame();
  // The fingers start 200 apart, but the scale is measured from the distance at which the gesture
  // begins, 400. Hence 600 / 400 = 1.5 below, not 600 / 200 = 3.
  fingers(400);  // the scale gesture begins: no change yet
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 1);

  const struct {
    float distance, scale;
  } steps[] = {{600, 1.5f}, {700, 1.75f}, {1050, 2.625f}, {1260, 3.15f}};
  for (const auto& step : steps) {
    // Must be read before the fingers move, since the mapping follows the current canvas.
    const Vector2 underFingers = CanvasPoint({focusX, 960});
    fingers(step.distance);
    EXPECT_NEAR(controller_->canvas().currentCanvasScale(), step.scale, 1e-4f);
    // The picture point between the fingers stays between them.
    const Vector2 after = CanvasPoint({focusX, 960});
    EXPECT_NEAR(after.x, underFingers.x, 1e-4f);
    EXPECT_NEAR(after.y, underFingers.y, 1e-4f);
  }
  Touch(0, kEnded, {focusX - 630, 960});
  Touch(1, kEnded, {focusX + 630, 960});
  Frame();
  Frames(20);
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2.5f);  // above the limit while pinching only
  // Pan-limited: at most (2700 - 1080) / 2 on x, none on y.
  EXPECT_LE(std::abs(controller_->canvas().currentCanvasOffset().x), 810.f);
  EXPECT_EQ(controller_->canvas().currentCanvasOffset().y, 0);
  // Two fingers, one gesture: the component is told of a single start.
  EXPECT_EQ(Count(component_.phases, kBegan), 1u);
  EXPECT_EQ(component_.phases.back(), kEnded);
}

TEST_F(Gestures, RepeatedEventsOfOneRecognizerAreDropped) {
  vesk::PanGestureRecognizer first, second;
  EXPECT_TRUE(controller_->GestureIsValid(first));   // a new state
  EXPECT_FALSE(controller_->GestureIsValid(first));  // the same again
  // Both recognizers are freshly made and in the same state, so what lets this event through is
  // which recognizer sent it, not the state alone.
  EXPECT_TRUE(controller_->GestureIsValid(second));  // another recognizer's event
  EXPECT_FALSE(controller_->GestureIsValid(second));
}

TEST_F(Gestures, TouchesAreIgnoredWhileAnAnimationRuns) {
  component_.consumeTouches = true;
  // The target is the picture already shown, so nothing visibly changes, yet the lock holds for
  // the full second.
  controller_->ViewPortAnimationTo("4000,3000,1,14");
  Frame();
  ASSERT_TRUE(controller_->gestures().isGestureLocked());
  Drag({500, 500}, {{520, 520}});
  EXPECT_TRUE(component_.positions.empty());
  // The animation needs 60 steps at 60 frames a second; 70 more frames leave a margin after the
  // drag.
  Frames(70);
  EXPECT_FALSE(controller_->gestures().isGestureLocked());
  Drag({500, 500}, {{520, 520}});
  EXPECT_EQ(component_.positions.size(), 3u);
}

TEST_F(Gestures, AFailingComponentIsLoggedAndTheCanvasMovesInstead) {
  Zoom(2);
  component_.consumeTouches = true;
  component_.failTouches = true;
  vesk::test::LogCapture log;
  Touch(0, kBegan, {540, 960});
  Frame();
  Touch(0, kMoved, {600, 960});
  Frame();
  // Each callback has its own log line, so a failure in one does not keep the other from being
  // called.
  EXPECT_TRUE(log.contains("excute this.editComponentControl.OnTouchPositionChanged failed. error : brush exploded"));
  EXPECT_TRUE(log.contains("excute this.editComponentControl.OnTouchPhaseChanged failed. error : phase exploded"));
  // A touch whose handler throws counts as not taken: the finger's 60 pixels go to the canvas
  // instead.
  EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, 60, 1e-3f);
}

// ----- host pinch ------------------------------------------------------------------------

TEST_F(Gestures, HostPinchScalesFromTheScaleAtTouchDownWithinItsLimits) {
  // Both rows ask for 2 * 1.5 = 3, the scale at touch-down times the message's factor. The second
  // row's maximum caps that at 2.5.
  const struct {
    const char* limits;
    float scale;
  } cases[] = {{"1,10", 3}, {"1,2.5", 2.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limits);
    Zoom(2);
    const std::string limits = c.limits;
    // Fields are focus x and y as fractions of the screen, scale factor, minimum, maximum, phase
    // (0 start, 1 change, 2 end), auto-reset and one more. `limits` fills two of them.
    controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1," + limits + ",0,0,0");
    EXPECT_EQ(controller_->gestures().currentScale(), 2);
    controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1.5," + limits + ",1,0,0");
    EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), c.scale);
    EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{0, 0}));
    controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1," + limits + ",2,0,0");
    // Ending the pinch clears the stored starting scale, so the next pinch has to begin with phase
    // 0.
    EXPECT_EQ(controller_->gestures().currentScale(), 0);
  }
  // The limits in a pinch message become the canvas's own and stay after the pinch has ended.
  EXPECT_FLOAT_EQ(controller_->canvas().CanvasMaxScale(), 2.5f);
}

TEST_F(Gestures, HostPinchFocusMovementPansTheCanvas) {
  Zoom(2);
  controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1,1,10,0,0,0");
  controller_->OnCanvasScaleTransformWithTouchChange("0.55,0.5,1,1,10,1,0,0");
  // The focus moved 54 pixels right and the scale stayed: the canvas follows it.
  EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, 54, 1e-3f);
}

TEST_F(Gestures, HostAutoResetSpringsBackToScaleOneAndKeepsTheLimits) {
  SetScaleLimits(0.85f, controller_->canvas().CanvasMaxScale());
  Zoom(3, {200, 0});
  // With auto-reset on, the message's limits 2 and 5 are not stored. The canvas therefore returns
  // to scale 1, which lies within its own limits but below the message's minimum.
  controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1,2,5,0,1,0");
  EXPECT_FLOAT_EQ(controller_->canvas().CanvasMinScale(), 0.85f);
  EXPECT_EQ(controller_->canvas().CanvasMaxScale(), 10);
  // Together with the next ten frames this bounds the length of the spring-back: still running
  // after 9 frames, finished by 19.
  Frames(9);
  EXPECT_TRUE(controller_->canvas().isAnimating());
  Frames(10);
  EXPECT_FALSE(controller_->canvas().isAnimating());
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 1);
  EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{0, 0}));
  EXPECT_FALSE(controller_->gestures().isGestureLocked());
}

TEST_F(Gestures, AHostPinchDuringAnAnimationLeavesTheGesturesUsable) {
  controller_->ViewPortAnimationTo("4000,3000,1,14");
  Frame();
  ASSERT_TRUE(controller_->gestures().isGestureLocked());
  controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1,1,10,0,0,0");
  controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,2,1,10,1,0,0");
  // The one-second animation has barely begun, so it is the pinch that stopped it. The lock must
  // go with it, or touches would stay blocked with no animation left to release them.
  EXPECT_FALSE(controller_->canvas().isAnimating());
  EXPECT_FALSE(controller_->gestures().isGestureLocked());
  component_.consumeTouches = true;
  Drag({500, 500}, {});
  EXPECT_EQ(component_.positions.size(), 2u);
}

TEST_F(Gestures, BadHostPinchesChangeNothing) {
  Zoom(2);
  // Opens a valid pinch, which stores the scale 2, the focus (540, 960) and the limits. An
  // accepted change by 1.5 would then move the scale to 3, so a message wrongly let through is
  // noticed.
  controller_->OnCanvasScaleTransformWithTouchChange("0.5,0.5,1,1,10,0,0,0");
  const std::string arguments[] = {
      "",
      "0.5",
      "0.5,0.5,1.5,1,10,1,0",
      "x,0.5,1.5,1,10,1,0,0",
      "0.5,,1.5,1,10,1,0,0",
      "0.5,0.5,1.5,10,1,1,0,0",     // min above max
      "0.5,0.5,-1,1,10,1,0,0",      // negative scale
      "0.5,0.5,,1,10,1,0,0",        // no scale
      "0.5,0.5,1.5,1,1e39,1,0,0",   // infinite limit
      "0.5,0.5,1.5,-1,10,1,0,0",    // negative limit
      "1e39,0.5,1.5,1,10,1,0,0",    // infinite focus
      "0.5,0.5,1.5,1,10,one,0,0",
  };
  for (const std::string& argument : arguments) {
    SCOPED_TRACE("argument '" + argument + "'");
    Send([&] { controller_->OnCanvasScaleTransformWithTouchChange(argument); });
    Frames(2);
    EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2);
    EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{0, 0}));
    EXPECT_EQ(controller_->gestures().pinchFocusPoint(), (Vector2{540, 960}));
    EXPECT_EQ(controller_->canvas().CanvasMinScale(), 1);
    EXPECT_EQ(controller_->canvas().CanvasMaxScale(), 10);
    EXPECT_EQ(controller_->gestures().currentScale(), 2);
  }
}

// ----- brush sizes -----------------------------------------------------------------------

TEST_F(Gestures, BrushSizesStayConstantOnScreenWhileTheCanvasZooms) {
  Fit({810, 1920});  // a fitted canvas 810 wide on a screen 1080 wide
  controller_->SetBrushSize("1,20");
  // The size is stored in screen terms at scale 1: 20 * 1080 / 810 = 26.667, as the fitted canvas
  // is narrower than the screen.
  EXPECT_NEAR(*controller_->gestures().brushOriginalSizeDict()->OriginalSize(1), 26.6667f, 1e-3f);
  ASSERT_EQ(component_.brushSizes.size(), 1u);  // pushed at once, at scale 1
  EXPECT_NEAR(component_.brushSizes[0].second, 26.6667f, 1e-3f);

  Zoom(2);
  // Cleared after the zoom, so that only the push made by the explicit call below is counted.
  component_.brushSizes.clear();
  controller_->UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
  ASSERT_EQ(component_.brushSizes.size(), 1u);
  EXPECT_EQ(component_.brushSizes[0].first, 1);
  // The pushed size is the stored one divided by the canvas scale, 26.667 / 2, so that the brush
  // looks equally wide on screen once the canvas is magnified.
  EXPECT_NEAR(component_.brushSizes[0].second, 13.3333f, 1e-3f);
  controller_->UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();  // same scale: nothing
  EXPECT_EQ(component_.brushSizes.size(), 1u);

  // An animation to scale 4 (the scale field is relative: 8 / 2) pushes at each frame.
  component_.brushSizes.clear();
  controller_->CanvasAnimationTo("0.5,0.5,8,0,0,0.1,0");
  Frames(10);
  // The 0.1 seconds take about six steps, each with a new scale. The lower bound avoids depending
  // on the exact count; the last push must be for the final scale, 26.667 / 4.
  EXPECT_GE(component_.brushSizes.size(), 5u);
  EXPECT_NEAR(component_.brushSizes.back().second, 6.6667f, 1e-3f);
}

TEST_F(Gestures, BrushSizesNeedABrushComponent) {
  FakeComponent plain;
  Install(plain);
  // Sizes can go only to a component that offers the brush interface, so a plain one makes the
  // call throw.
  EXPECT_THROW(controller_->SetBrushSize("1,20"), Common::InterfaceCastError);
  // Bad sizes are refused before anything is stored.
  Install(component_);
  controller_->SetBrushSize("1,20");
  for (const char* argument : {"1,-5", "1,", "1,1e39"}) {
    Send([&] { controller_->SetBrushSize(argument); });
  }
  Send([&] { controller_->SetBrushSize("x,5"); });
  // Nothing was ever set under 2, so the lookup comes back empty.
  EXPECT_FALSE(controller_->gestures().brushOriginalSizeDict()->OriginalSize(2));
  // Still the good value, since the refused messages for the same key did not overwrite it. The
  // canvas here is as wide as the screen, so 20 is stored unchanged.
  EXPECT_NEAR(*controller_->gestures().brushOriginalSizeDict()->OriginalSize(1), 20, 1e-4f);
}

}  // namespace
}  // namespace VeskEditEngine::Message::test
