/*
 * Checks the scale, focus and delta that ScaleGestureRecognizer reports for a two-finger pinch.
 * Spread places both fingers symmetrically around a centre and runs one frame, so successive calls
 * change distance and midpoint independently. The reported scale is a step from the previous
 * event, so a listener has to multiply the steps to get the total.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input_gesture_fixture.h"
#include "platform/input/scale_gesture_recognizer.h"

namespace vesk {
namespace {

using test::GestureRig;
using test::Reported;
using S = GestureRecognizerState;
using States = std::vector<S>;

// Two fingers on a horizontal line through (500, 900), `half` pixels each side of `centreX`.
void Spread(GestureRig& rig, float half, float centreX = 500, TouchPhase phase = TouchPhase::Moved) {
  // The distance between the fingers is twice `half`, so 150 gives 300 pixels.
  rig.Frame({{1, phase, {centreX - half, 900}}, {2, phase, {centreX + half, 900}}});
}

TEST(ScaleGesture, PinchOutAndInReportTheRatioToThePreviousEvent) {
  GestureRig rig;
  ScaleGestureRecognizer scale;
  rig.manager.AddGestureRecognizer(scale);
  std::vector<Reported> seen;
  test::Record(scale, seen);

  Spread(rig, 100, 500, TouchPhase::Began);  // distance 200
  Spread(rig, 104);                          // 208: below the threshold
  Spread(rig, 150);                          // 300: began
  Spread(rig, 250);                          // 500
  Spread(rig, 125);                          // 250
  // Finger 1 lifts where it already was, 500 - 125 = 375, so the final distance is unchanged.
  rig.Frame({GestureRig::Up(1, {375, 900})});

  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Executing, S::Ended}));
  // The growth from 200 to 300 that got past the threshold is not reported. The gesture begins at
  // scale 1, and 300 becomes the base of the next ratio, 500 / 300.
  EXPECT_EQ(seen[0].scale, 1);
  EXPECT_EQ(seen[0].focus, (Vector2{500, 900}));
  EXPECT_FLOAT_EQ(seen[1].scale, 500.f / 300);
  EXPECT_FLOAT_EQ(seen[2].scale, 250.f / 500);
  EXPECT_EQ(seen[3].touches, 2u);
  // The last distance stays readable after the gesture has ended.
  EXPECT_FLOAT_EQ(scale.distance(), 250);
}

TEST(ScaleGesture, TheFocusIsTheMidpointAndFollowsIt) {
  GestureRig rig;
  ScaleGestureRecognizer scale;
  scale.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(scale);
  std::vector<Reported> seen;
  test::Record(scale, seen);

  Spread(rig, 100, 500, TouchPhase::Began);
  Spread(rig, 100, 530);  // a pure drag: focus moves, scale stays
  // The midpoint holds still while the distance goes from 200 to 220, so delta is zero and scale
  // is 220 / 200 = 1.1.
  Spread(rig, 110, 530);
  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Executing}));
  EXPECT_EQ(seen[1].focus, (Vector2{530, 900}));
  EXPECT_EQ(seen[1].delta, (Vector2{30, 0}));
  EXPECT_EQ(seen[1].scale, 1);
  EXPECT_EQ(seen[2].delta, (Vector2{0, 0}));
  EXPECT_FLOAT_EQ(seen[2].scale, 1.1f);
}

TEST(ScaleGesture, FingersOnTopOfEachOtherGiveNoInfiniteScale) {
  GestureRig rig;
  ScaleGestureRecognizer scale;
  scale.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(scale);
  std::vector<Reported> seen;
  test::Record(scale, seen);

  Spread(rig, 0, 500, TouchPhase::Began);
  Spread(rig, 50);
  Spread(rig, 0);
  Spread(rig, 60);
  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Executing, S::Executing}));
  // A ratio from distance 0 would divide by zero, so 1, meaning no change, is reported instead.
  // Going from 100 down to 0 is a plain 0 / 100 = 0.
  EXPECT_EQ(seen[1].scale, 1);  // from distance 0
  EXPECT_EQ(seen[2].scale, 0);  // to distance 0 is a real ratio
  EXPECT_EQ(seen[3].scale, 1);
}

TEST(ScaleGesture, OneFingerOrThreeMakeNoPinch) {
  GestureRig rig;
  ScaleGestureRecognizer scale;
  rig.manager.AddGestureRecognizer(scale);
  std::vector<Reported> seen;
  test::Record(scale, seen);

  rig.Frame({GestureRig::Down(1, {100, 100})});
  rig.Frame({GestureRig::Move(1, {300, 100})});
  rig.Frame({GestureRig::Up(1, {300, 100})});
  EXPECT_TRUE(seen.empty());

  rig.Frame({GestureRig::Down(1, {100, 100}), GestureRig::Down(2, {200, 100}), GestureRig::Down(3, {300, 100})});
  // The outer fingers spread by 100 pixels each, yet with three down there is no pinch, and not
  // even a Failed is reported.
  rig.Frame({GestureRig::Move(1, {0, 100}), GestureRig::Move(3, {400, 100})});
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vesk
