/*
 * Drives AnimationState with chosen times and checks the value, the Enable flag and the completion
 * after each step. While enabled, Advance turns the time into a progress from 0 to 1, eases it and
 * returns a value between StartState and EndState; when disabled it returns nothing. The step that
 * reaches progress 1 returns the end state, clears Enable and runs OnComplete. Most tests pass the
 * time in themselves, so no real waiting is involved; the last one takes it from the runtime's
 * clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "edit_scene/animation_state.h"
#include "platform/runtime/runtime.h"

namespace VeskEditEngine::Common {
namespace {

using vesk::Vector4;

// A canvas animation from (1000, 800, 0, 0) to (2000, 1600, 100, -50) over 0.5 s from t 10.
AnimationState<Vector4> CanvasAnimation(Ease ease = Ease::Linear) {
  AnimationState<Vector4> a;
  // A start other than 0 makes a mix-up of absolute and elapsed time show: 10.25 is 0.25 s in,
  // which is half of the duration.
  a.StartTime = 10;
  a.Duration = 0.5f;
  a.EasingFunction = GetEasingFunction(ease);
  a.StartState = {1000, 800, 0, 0};
  a.EndState = {2000, 1600, 100, -50};
  a.Enable = true;
  return a;
}

// Floats between 1024 and 2048 lie about 0.0001 apart, so a tolerance of 0.001 allows some
// rounding even for the largest components.
void ExpectNear(const Vector4& actual, const Vector4& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
  EXPECT_NEAR(actual.w, expected.w, 1e-3f);
}

TEST(AnimationState, StartsDisabledAndResetRestoresTheDefaults) {
  AnimationState<Vector4> a;
  EXPECT_FALSE(a.Enable);
  EXPECT_EQ(a.EasingFunction, GetEasingFunction(Ease::OutCubic));
  EXPECT_EQ(a.Advance(123), std::nullopt);

  // Every field is moved off its default first, the easing included, so that the checks after
  // Reset can't pass by chance.
  a = CanvasAnimation(Ease::InBack);
  int completions = 0;
  a.OnComplete = [&] { ++completions; };
  a.Reset();
  EXPECT_FALSE(a.Enable);
  EXPECT_EQ(a.Duration, 0);
  EXPECT_EQ(a.StartTime, 0);
  EXPECT_EQ(a.EasingFunction, AnimationState<Vector4>::DefaultEasingFunction);
  EXPECT_EQ(a.StartState, Vector4{});
  EXPECT_EQ(a.EndState, Vector4{});
  EXPECT_FALSE(a.OnComplete);
  EXPECT_EQ(completions, 0);  // a reset drops the completion without running it
}

TEST(AnimationState, EachFrameEasesBetweenTheStatesAndTheLastLandsOnTheEnd) {
  AnimationState<Vector4> a = CanvasAnimation(Ease::OutCubic);
  std::vector<int> completedAtFrame;
  int frame = 0;
  // Stores the frame number instead of a count, so a single check covers both when the completion
  // ran and that it ran once.
  a.OnComplete = [&] { completedAtFrame.push_back(frame); };

  // OutCubic is 1 - (1 - t)^3, so at half time it gives 1 - 0.125 = 0.875. The width is then 1000
  // + 0.875 * 1000 = 1875, and the last component is -50 * 0.875 = -43.75.
  ExpectNear(*a.Advance(10), {1000, 800, 0, 0});
  ++frame;
  // Half way through, OutCubic has covered 87.5%.
  ExpectNear(*a.Advance(10.25), {1875, 1500, 87.5f, -43.75f});
  ++frame;
  const std::optional<Vector4> last = a.Advance(10.5);
  ASSERT_TRUE(last);
  ExpectNear(*last, {2000, 1600, 100, -50});
  EXPECT_EQ(completedAtFrame, std::vector<int>{2});
  EXPECT_FALSE(a.Enable);
  EXPECT_EQ(a.Advance(10.6), std::nullopt);
  EXPECT_EQ(completedAtFrame.size(), 1u);
}

TEST(AnimationState, OvershootingCurvesAreNotClamped) {
  AnimationState<float> a;
  a.Enable = true;
  a.Duration = 1;
  a.EasingFunction = GetEasingFunction(Ease::OutBack);
  a.StartState = 0;
  a.EndState = 100;
  float highest = 0;
  // Samples 21 times from 0 to 1. A result clamped to the end state would never exceed 100.
  for (int i = 0; i <= 20; ++i) highest = std::max(highest, a.Advance(i * 0.05).value_or(0));
  EXPECT_GT(highest, 105);
}

TEST(AnimationState, ProgressAtOddTimesAndDurations) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float duration;
    double now;
    float progress;
  };
  // A duration that can't be divided by sensibly, or a NaN time, counts as finished, so such an
  // animation jumps to its end instead of running on forever. Zero duration still reports 0 at the
  // exact start time and finishes on the next later frame.
  const Case cases[] = {
      {"before the start", 0.5f, 9, 0},
      {"zero duration at the start time", 0, 10, 0},
      {"zero duration one frame later", 0, 10.016, 1},
      {"negative duration", -3, 10.016, 1},
      {"NaN duration", nan, 10.016, 1},
      {"infinite duration", inf, 10.016, 1},
      {"long after the end", 0.5f, 1e9, 1},
      {"NaN time", 0.5f, std::nan(""), 1},
  };
  for (const Case& c : cases) {
    AnimationState<Vector4> a = CanvasAnimation();
    a.Duration = c.duration;
    EXPECT_EQ(a.Progress(c.now), c.progress) << c.name;
    const Vector4 v = *a.Advance(c.now);
    ExpectNear(v, c.progress == 0 ? a.StartState : Vector4{2000, 1600, 100, -50});
    EXPECT_EQ(a.Enable, c.progress != 1) << c.name;
  }
}

TEST(AnimationState, ACompletionMayStartTheNextAnimation) {
  AnimationState<float> a;
  a.Enable = true;
  a.StartState = 1;
  a.EndState = 2;
  // The callback restarts the same object from inside Advance. That works because Enable is
  // cleared before the callback runs; clearing it afterwards would cancel the new animation.
  a.OnComplete = [&] {
    a.StartTime = 5;
    a.Duration = 1;
    a.StartState = 2;
    a.EndState = 4;
    a.Enable = true;
  };
  // With start and duration both 0, time 1 finishes at once. The result is 2, the end of the first
  // animation, although the callback has already set EndState to 4.
  EXPECT_EQ(a.Advance(1), 2.f);
  EXPECT_TRUE(a.Enable);
  // Halfway through the second animation this is 2 + 2 * 0.875 = 3.75.
  EXPECT_FLOAT_EQ(*a.Advance(5.5), 2 + 2 * Easing::OutCubic(0.5f));
  EXPECT_EQ(a.Advance(6), 4.f);
  // Had the callback run a second time it would have set Enable again, so a completion is used up
  // by its first run.
  EXPECT_FALSE(a.Enable);
}

TEST(AnimationState, AdvanceWithoutATimeReadsTheEngineClock) {
  vesk::Runtime runtime;
  AnimationState<float> a;
  a.Enable = true;
  a.StartTime = 2;
  a.Duration = 2;
  a.EasingFunction = GetEasingFunction(Ease::Linear);
  a.EndState = 8;
  std::vector<float> seen;
  // The -1 marks a frame on which Advance returned nothing. From start 2 over 2 s towards 8, the
  // frames at 2, 3 and 4 give 0, 4 and 8, and at 5 the animation is already disabled.
  runtime.SetRenderHook([&] { seen.push_back(a.Advance().value_or(-1)); });
  for (double t : {2.0, 3.0, 4.0, 5.0}) runtime.RunFrame(t);
  EXPECT_EQ(seen, (std::vector<float>{0, 4, 8, -1}));
}

}  // namespace
}  // namespace VeskEditEngine::Common
