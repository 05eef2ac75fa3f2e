/*
 * Checks how open the eyes and mouth are judged to be from a list of 106 landmarks, and how a
 * nearly shut eye or mouth has its points moved together. Each behaviour test starts from the
 * fixture portrait and overwrites just the landmarks that set the measured ratio. CheckIsEyeClosed
 * and CheckIsMouthClosed change the list in place, so their results are compared with a copy taken
 * before the call.
 */
#include "face_model/eye_mouth_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "face_fixtures.h"

namespace {

using face_test::Points;
using vesk::Vector2;

// The portrait's face with both eyes 10 units wide, lids open `left` and `right` of that.
Points WithEyeOpenings(float left, float right) {
  Points L = face_test::PortraitLandmarks();
  // Lids at plus and minus 5 times the ratio make their distance over the width of 10 equal the
  // ratio itself: 0.2 puts them at 1 and -1, and 2 / 10 is 0.2.
  L[52] = {-30, 0}, L[55] = {-20, 0}, L[72] = {-25, 5 * left}, L[73] = {-25, -5 * left};
  L[58] = {20, 0}, L[61] = {30, 0}, L[75] = {25, 5 * right}, L[76] = {25, -5 * right};
  return L;
}

TEST(EyeOpenFactor, FollowsTheLidOpeningOverTheEyeWidth) {
  struct Case {
    float ratio, factor;
  };
  // Between 0.16 and 0.28 the expected factor is sqrt(5 * (ratio - 0.16)): 0.20 gives sqrt(0.2)
  // and 0.27 gives sqrt(0.55).
  const Case cases[] = {{0.10f, 0},     {0.16f, 0}, {0.20f, std::sqrt(0.2f)}, {0.27f, std::sqrt(0.55f)},
                        {0.28f, 1},     {0.5f, 1}};
  for (const Case& c : cases) {
    // The other eye stays wide open at 0.5, so a mix-up of x and y would show.
    const Vector2 factor = VeskEditEngine::ComputeEyeOpenFactor(WithEyeOpenings(c.ratio, 0.5f));
    EXPECT_NEAR(factor.x, c.factor, 1e-5) << "ratio " << c.ratio;
    EXPECT_EQ(factor.y, 1.0f);
    const Vector2 mirrored = VeskEditEngine::ComputeEyeOpenFactor(WithEyeOpenings(0.5f, c.ratio));
    EXPECT_NEAR(mirrored.y, c.factor, 1e-5) << "ratio " << c.ratio;
  }
  // Just below 0.28 the curve is near sqrt(0.6) and jumps to 1 at 0.28.
  EXPECT_NEAR(VeskEditEngine::ComputeEyeOpenFactor(WithEyeOpenings(0.2799f, 1)).x, std::sqrt(0.6f), 1e-3);
}

TEST(CheckIsEyeClosed, PutsTheUpperLidOfANearlyShutEyeOntoTheLowerLid) {
  Points L = WithEyeOpenings(0.165f, 0.3f);  // left factor about 0.16, right open
  const Points before = L;
  VeskEditEngine::CheckIsEyeClosed(L);
  // A moved point keeps a thousandth of its own place: from y 1 to a target at -1 it ends at
  // -0.998.
  auto onto = [](Vector2 target, Vector2 own) { return target * 0.999f + own * 0.001f; };
  EXPECT_EQ(L[53], onto(before[57], before[53]));
  EXPECT_EQ(L[72], onto(before[73], before[72]));
  EXPECT_EQ(L[54], onto(before[56], before[54]));
  EXPECT_EQ(L[74], onto(before[73], before[74]));
  EXPECT_NE(L[53], before[57]) << "a trace of the lid's own place keeps the points apart";
  for (int i : {59, 60, 75, 77}) EXPECT_EQ(L[i], before[i]) << "open right eye, landmark " << i;

  Points both = WithEyeOpenings(0.1f, 0.1f);
  const Points open = both;
  VeskEditEngine::CheckIsEyeClosed(both);
  EXPECT_EQ(both[59], onto(open[63], open[59]));
  EXPECT_EQ(both[77], onto(open[76], open[77]));
}

TEST(CheckIsMouthClosed, ClosesAnInnerLipGapBelowSevenPercentOfTheNose) {
  struct Case {
    float gap;  // nose length 100
    bool closes;
  };
  // 7 / 100 in single precision is a little above 0.07: the comparison is in double.
  const Case cases[] = {{3, true}, {6.9f, true}, {7, false}, {12, false}};
  for (const Case& c : cases) {
    Points L = face_test::PortraitLandmarks();
    // Landmarks 43 and 49 span the nose length of 100, and 98 and 102 the gap, so a gap of 6.9 is
    // a ratio of 0.069.
    L[43] = {0, 100}, L[49] = {0, 0};
    L[98] = {0, -40}, L[102] = {0, -40 - c.gap};
    const Points before = L;
    VeskEditEngine::CheckIsMouthClosed(L);
    if (c.closes) {
      // The lower inner lip is numbered the opposite way, so the indices of each pair add up to
      // 200. The 0.001 offset keeps the two points distinct.
      EXPECT_EQ(L[97], before[103] + Vector2(0.001f, 0.001f)) << c.gap;
      EXPECT_EQ(L[98], before[102] + Vector2(0.001f, 0.001f)) << c.gap;
      EXPECT_EQ(L[99], before[101] + Vector2(0.001f, 0.001f)) << c.gap;
    } else {
      EXPECT_EQ(L, before) << c.gap;
    }
  }
}

TEST(LandmarkTests, RefuseListsShorterThanTheModel) {
  Points shortList(105);
  EXPECT_THROW(VeskEditEngine::ComputeEyeOpenFactor(shortList), std::invalid_argument);
  EXPECT_THROW(VeskEditEngine::CheckIsEyeClosed(shortList), std::invalid_argument);
  EXPECT_THROW(VeskEditEngine::CheckIsMouthClosed(shortList), std::invalid_argument);
}

}  // namespace
