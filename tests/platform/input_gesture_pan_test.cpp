/*
 * Follows PanGestureRecognizer through its life: begin, execute, then end or fail, and back to
 * Possible. The constructor's two numbers are the fewest and most fingers it accepts, and
 * thresholdUnits decides how far they must move before it begins. Tests play frames on a
 * GestureRig and check the recorded state, focus, delta and touch count. Once a gesture is over,
 * the fingers still down cannot start another until all are lifted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input_gesture_fixture.h"
#include "platform/input/pan_gesture_recognizer.h"

namespace vesk {
namespace {

using test::GestureRig;
using test::Reported;
using S = GestureRecognizerState;
using States = std::vector<S>;

TEST(PanGesture, OneFingerDragWithoutThresholdBeginsOnTouchDown) {
  GestureRig rig;
  PanGestureRecognizer pan(1, 1);
  // With no distance to cover, the drag begins in the frame where the finger lands, before it has
  // moved.
  pan.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(7, {100, 100})});
  rig.Frame({GestureRig::Move(7, {110, 105})});
  rig.Frame();  // held still: nothing to report
  rig.Frame({GestureRig::Move(7, {130, 105})});
  rig.Frame({GestureRig::Up(7, {131, 105})});
  rig.Frame();

  // Six frames give four events, because the still frame and the empty one after the lift report
  // nothing.
  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Executing, S::Ended}));
  EXPECT_EQ(seen[0].focus, (Vector2{100, 100}));
  EXPECT_EQ(seen[0].delta, (Vector2{0, 0}));
  EXPECT_EQ(seen[1].delta, (Vector2{10, 5}));
  // Deltas run from the previous position, not from where the drag started: 130 - 110 = 20.
  EXPECT_EQ(seen[2].delta, (Vector2{20, 0}));
  EXPECT_EQ(seen[2].focus, (Vector2{130, 105}));
  // The lifted finger still counts in its own end event, at the place it left.
  EXPECT_EQ(seen[3].touches, 1u);
  EXPECT_EQ(seen[3].focus, (Vector2{131, 105}));
  EXPECT_EQ(pan.state(), S::Possible);

  // A tap is a gesture too.
  seen.clear();
  rig.Frame({GestureRig::Down(8, {5, 5})});
  rig.Frame({GestureRig::Up(8, {5, 5})});
  // The lift comes before a movement, so Ended follows Began with no Executing between them.
  EXPECT_EQ(test::States(seen), (States{S::Began, S::Ended}));
}

TEST(PanGesture, TwoFingerDragBeginsPastTheThresholdAndEndsWhenAFingerLifts) {
  GestureRig rig;
  PanGestureRecognizer pan(2, 2);  // default threshold
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(1, {100, 100}), GestureRig::Down(2, {200, 100})});
  rig.Frame({GestureRig::Move(1, {103, 100}), GestureRig::Move(2, {203, 100})});
  EXPECT_TRUE(seen.empty());  // 3 pixels are below the threshold
  // The midpoint is now 11 pixels from its start at 150, which passes the default threshold; the 3
  // pixels before did not.
  rig.Frame({GestureRig::Move(1, {111, 100}), GestureRig::Move(2, {211, 100})});
  rig.Frame({GestureRig::Move(1, {121, 90}), GestureRig::Move(2, {221, 90})});
  rig.Frame({GestureRig::Up(2, {221, 90})});
  rig.Frame({GestureRig::Move(1, {150, 90})});  // the finger left behind makes no gesture
  rig.Frame({GestureRig::Up(1, {150, 90})});

  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Ended}));
  // The focus is the midpoint at the moment of beginning: (111 + 211) / 2 = 161. The movement
  // spent on the threshold is not replayed later, so the next delta is only 171 - 161 = 10.
  EXPECT_EQ(seen[0].focus, (Vector2{161, 100}));
  EXPECT_EQ(seen[0].touches, 2u);
  EXPECT_EQ(seen[1].delta, (Vector2{10, -10}));
  // One finger is left on the screen, but the lifted one is still counted in the event it caused.
  EXPECT_EQ(seen[2].touches, 2u);

  // After every finger is up it works again.
  seen.clear();
  rig.Frame({GestureRig::Down(3, {0, 0}), GestureRig::Down(4, {50, 0})});
  rig.Frame({GestureRig::Move(3, {0, 40}), GestureRig::Move(4, {50, 40})});
  EXPECT_EQ(test::States(seen), (States{S::Began}));
}

TEST(PanGesture, TouchesThatLeaveBeforeTheGestureBeganFail) {
  GestureRig rig;
  PanGestureRecognizer pan(2, 2);
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(1, {100, 100}), GestureRig::Down(2, {200, 100})});
  rig.Frame({GestureRig::Up(1, {100, 100}), GestureRig::Up(2, {200, 100})});
  // Lifting before the threshold is reported as Failed, never as Ended, so a listener can tell
  // that no drag took place. The recognizer is then ready again at once, since no finger remains.
  ASSERT_EQ(test::States(seen), (States{S::Failed}));
  EXPECT_EQ(seen[0].touches, 2u);
  EXPECT_EQ(pan.state(), S::Possible);
}

TEST(PanGesture, ASecondFingerEndsAOneFingerDragUntilAllFingersAreUp) {
  GestureRig rig;
  PanGestureRecognizer pan(1, 1);
  pan.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(1, {100, 100})});
  rig.Frame({GestureRig::Move(1, {120, 100})});
  // Two fingers exceed the maximum of one, so the drag ends although finger 1 has not lifted.
  rig.Frame({GestureRig::Down(2, {300, 100})});
  // The end reports both fingers: that is how a listener tells a cancel from a lift.
  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Ended}));
  EXPECT_EQ(seen[2].touches, 2u);

  rig.Frame({GestureRig::Up(2, {300, 100})});
  rig.Frame({GestureRig::Move(1, {150, 100})});  // one finger left: no new drag
  rig.Frame({GestureRig::Up(1, {150, 100})});
  // Lifting finger 2 brings the count back within range, but finger 1 belongs to the finished
  // gesture. Its move and its lift add nothing to the three events.
  EXPECT_EQ(seen.size(), 3u);

  // No finger was left down, so this new one starts a fresh drag.
  rig.Frame({GestureRig::Down(3, {10, 10})});
  EXPECT_EQ(seen.back().state, S::Began);
}

TEST(PanGesture, ACancelledTouchEndsARunningDragAndFailsAWaitingOne) {
  GestureRig rig;
  PanGestureRecognizer drag(1, 1);
  drag.thresholdUnits = 0;
  PanGestureRecognizer waiting(1, 1);  // its threshold is never reached
  rig.manager.AddGestureRecognizer(drag);
  rig.manager.AddGestureRecognizer(waiting);
  std::vector<Reported> dragSeen, waitingSeen;
  test::Record(drag, dragSeen);
  test::Record(waiting, waitingSeen);

  rig.Frame({GestureRig::Down(1, {100, 100})});
  rig.Frame({GestureRig::Move(1, {104, 100})});
  // A cancel is handled like a lift: what follows depends on whether the pan had begun. The
  // running drag gets Ended, the waiting one Failed, and the cancelled finger still counts as a
  // touch.
  rig.Frame({GestureRig::Cancel(1, {104, 100})});
  EXPECT_EQ(test::States(dragSeen), (States{S::Began, S::Executing, S::Ended}));
  EXPECT_EQ(test::States(waitingSeen), (States{S::Failed}));
  EXPECT_EQ(dragSeen.back().touches, 1u);
}

TEST(PanGesture, AFingerJoiningARangeOfTouchesDoesNotJump) {
  GestureRig rig;
  PanGestureRecognizer pan(1, 2);
  pan.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(1, {100, 100})});
  // Finger 2 lands while finger 1 moves by 2. Only a finger present in both frames can contribute
  // movement, so the delta is 2, while the focus already averages both: (102 + 500) / 2 = 301.
  rig.Frame({GestureRig::Down(2, {500, 500}), GestureRig::Move(1, {102, 100})});
  rig.Frame({GestureRig::Move(1, {106, 100}), GestureRig::Move(2, {504, 500})});
  ASSERT_EQ(test::States(seen), (States{S::Began, S::Executing, S::Executing}));
  // The new finger moves the centroid by 200 px but the movement is the first finger's 2.
  EXPECT_EQ(seen[1].delta, (Vector2{2, 0}));
  EXPECT_EQ(seen[1].focus, (Vector2{301, 300}));
  // Both fingers now have a previous position and each moved 4, so the midpoint going from 301 to
  // 305 agrees with the delta.
  EXPECT_EQ(seen[2].delta, (Vector2{4, 0}));
}

}  // namespace
}  // namespace vesk
