/*
 * Checks the easing curves, which are looked up by enum value through GetEasingFunction and named
 * by EaseName. Looping over the values below kEaseCount covers the ends and the range of each
 * curve, symmetry ties the In, Out and InOut members together, and a short table pins absolute
 * values, which symmetry alone cannot do. Values outside the enum's table must behave as OutCubic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "edit_scene/ease.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Common {
namespace {

constexpr int kSteps = 1000;

float At(Ease ease, float t) { return GetEasingFunction(ease)(t); }
// Makes no range check, which lets the last test build values outside the table.
Ease EaseOf(int value) { return static_cast<Ease>(value); }

TEST(Ease, EveryCurveRunsFromZeroToOneAndStaysFinite) {
  for (int v = 0; v < kEaseCount; ++v) {
    const Ease ease = EaseOf(v);
    SCOPED_TRACE(EaseName(ease));
    EXPECT_EQ(At(ease, 0), 0.f);
    EXPECT_EQ(At(ease, 1), 1.f);
    // Outside 0..1 and NaN the progress is pinned to the nearer end.
    EXPECT_EQ(At(ease, -0.5f), 0.f);
    EXPECT_EQ(At(ease, 7.f), 1.f);
    EXPECT_EQ(At(ease, std::numeric_limits<float>::quiet_NaN()), 0.f);
    for (int i = 0; i <= kSteps; ++i) {
      const float y = At(ease, static_cast<float>(i) / kSteps);
      ASSERT_TRUE(std::isfinite(y)) << "at step " << i;
      // Even the springiest curve stays near the unit range.
      ASSERT_GT(y, -0.5f);
      ASSERT_LT(y, 1.5f);
    }
  }
}

// Curve families by name; their In, Out and InOut members are related by symmetry.
const char* const kFamilies[] = {"Sine", "Quad", "Cubic", "Quart", "Quint", "Expo",
                                 "Circ", "Back", "Elastic", "Bounce"};

// Searches the values by their printed name. A miss is recorded as a failure without stopping the
// test; Linear is returned only so that the caller has a curve to go on with.
Ease ByName(const std::string& name) {
  for (int v = 0; v < kEaseCount; ++v) {
    if (EaseName(EaseOf(v)) == name) return EaseOf(v);
  }
  ADD_FAILURE() << "no ease named " << name;
  return Ease::Linear;
}

TEST(Ease, OutMirrorsInAndInOutIsPointSymmetric) {
  // Each name becomes a std::string because "In" + family would not compile with two C strings.
  for (const std::string family : kFamilies) {
    SCOPED_TRACE(family);
    const Ease in = ByName("In" + family), out = ByName("Out" + family), inOut = ByName("InOut" + family);
    for (int i = 0; i <= kSteps; ++i) {
      const float t = static_cast<float>(i) / kSteps;
      // Out is In turned by half a turn. For Quad at 0.25 that is 1 - 0.75 * 0.75 = 0.4375.
      ASSERT_NEAR(At(out, t), 1 - At(in, 1 - t), 2e-5f) << "t " << t;
      // InOut maps onto itself: InOutQuad is 0.125 at 0.25 and 0.875 at 0.75.
      ASSERT_NEAR(At(inOut, 1 - t), 1 - At(inOut, t), 2e-5f) << "t " << t;
    }
    EXPECT_NEAR(At(inOut, 0.5f), 0.5f, 1e-5f);
  }
}

TEST(Ease, PlainCurvesRiseMonotonicallyAndSpringyOnesLeaveTheRange) {
  const Ease monotonic[] = {Ease::Linear,   Ease::InSine,  Ease::OutSine,    Ease::InOutSine, Ease::InQuad,
                            Ease::OutQuad,  Ease::InOutQuad, Ease::InCubic,  Ease::OutCubic,  Ease::InOutCubic,
                            Ease::InQuart,  Ease::OutQuart, Ease::InOutQuart, Ease::InQuint,  Ease::OutQuint,
                            Ease::InOutQuint, Ease::InExpo, Ease::OutExpo,   Ease::InOutExpo, Ease::InCirc,
                            Ease::OutCirc,  Ease::InOutCirc};
  for (Ease ease : monotonic) {
    SCOPED_TRACE(EaseName(ease));
    float previous = 0;
    for (int i = 1; i <= kSteps; ++i) {
      const float y = At(ease, static_cast<float>(i) / kSteps);
      // Equal neighbours are allowed, for flat stretches that floats cannot resolve. previous
      // starts at 0, so the first step also rules out values below 0.
      ASSERT_GE(y, previous) << "step " << i;
      ASSERT_LE(y, 1.f);
      previous = y;
    }
  }
  struct Range {
    Ease ease;
    float low, high;  // expected extremes over 0..1
  };
  // Bounce turns back on its way but stays in 0..1, so its extremes are the ends. The Out rows
  // mirror the In rows: InElastic's low of -0.373 becomes 1 + 0.373 = 1.373 for OutElastic.
  const Range springy[] = {
      {Ease::InBack, -0.1f, 1},        {Ease::OutBack, 0, 1.1f},      {Ease::InOutBack, -0.1f, 1.1f},
      {Ease::InElastic, -0.373f, 1},   {Ease::OutElastic, 0, 1.373f}, {Ease::InOutElastic, -0.118f, 1.118f},
      {Ease::InBounce, 0, 1},          {Ease::OutBounce, 0, 1},       {Ease::InOutBounce, 0, 1},
  };
  for (const Range& r : springy) {
    SCOPED_TRACE(EaseName(r.ease));
    float low = 0, high = 1;
    // Ten times finer than the other loops, so that the sampled extremes lie close to the real
    // ones.
    for (int i = 0; i <= kSteps * 10; ++i) {
      const float y = At(r.ease, static_cast<float>(i) / (kSteps * 10));
      low = std::min(low, y);
      high = std::max(high, y);
    }
    EXPECT_NEAR(low, r.low, 0.005f);
    EXPECT_NEAR(high, r.high, 0.005f);
  }
}

TEST(Ease, KnownValues) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // Some of the closed forms: InQuint 0.5^5 = 0.03125, InSine 1 - cos(pi / 6) = 0.1339746, InExpo
  // 2^-5 = 0.03125, OutCirc sqrt(1 - 0.5 * 0.5) = 0.8660254.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},        {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},   {Ease::InSine, 1.f / 3, 0.1339746f}, {Ease::OutSine, 1.f / 3, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},    {Ease::OutCirc, 0.5f, 0.8660254f},  {Ease::InBack, 0.5f, -0.0876975f},
      // The bounce parabola touches 1 at 1 / 2.75 and 0.75 at 1.5 / 2.75.
      {Ease::OutBounce, 1 / 2.75f, 1.f}, {Ease::OutBounce, 1.5f / 2.75f, 0.75f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(At(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " at " << c.t;
  }
}

TEST(Ease, NamesFollowTheTableAndUnknownValuesFallBackToOutCubic) {
  EXPECT_EQ(EaseName(Ease::Linear), "Linear");
  EXPECT_EQ(EaseName(Ease::OutCubic), "OutCubic");
  EXPECT_EQ(EaseName(Ease::InOutSine), "InOutSine");
  // Pins the number as well as the name: inserting a curve before OutCubic would shift it.
  EXPECT_EQ(static_cast<int>(Ease::OutCubic), 14);
  // -1 and kEaseCount are the nearest values outside the table at either end.
  for (int bad : {-1, kEaseCount, 1000}) {
    vesk::test::LogCapture log;
    EXPECT_FALSE(IsKnownEase(EaseOf(bad)));
    EXPECT_EQ(EaseName(EaseOf(bad)), std::to_string(bad));
    EXPECT_EQ(GetEasingFunction(EaseOf(bad)), GetEasingFunction(Ease::OutCubic));
    // One line for all the calls above, so asking whether a value is known or what it is called
    // must not add its own warning to the one for the fallback.
    EXPECT_EQ(log.count("Unknown ease " + std::to_string(bad)), 1u);
  }
}

}  // namespace
}  // namespace VeskEditEngine::Common
