/*
 * Checks which points CreatDeltaPoint appends along a segment, and in what order. The table and
 * the last test use a horizontal segment of length 12, so the expected x values can be worked out
 * by hand. A sweep over even counts on a slanted segment checks the number of points and that they
 * stay between the ends.
 */
#include "face_model/creat_delta_point.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using vesk::Vector2;

std::vector<float> Xs(const std::vector<Vector2>& points) {
  std::vector<float> xs;
  for (Vector2 p : points) {
    EXPECT_EQ(p.y, 0.0f);
    xs.push_back(p.x);
  }
  return xs;
}

TEST(CreatDeltaPoint, AlternatesWalkersFromTheSplitPoint) {
  struct Case {
    float ratio;
    int count;
    std::optional<bool> isLeft;
    std::vector<float> xs;
  };
  // The split is at 12 * (1 - ratio). Ratio 0.5 and count 6 split at 6 and step by 6 / 3 = 2;
  // count 5 steps by 6 / 2.5 = 2.4. Ratio 0.75 splits at 3, then goes forward by 2.5 and 3,
  // backward by 1.5 and 1.
  const Case cases[] = {
      {0.5f, 6, std::nullopt, {6, 8, 4, 10, 2}},           // even spacing
      {0.75f, 6, std::nullopt, {3, 5.5f, 1.5f, 8.5f, 0.5f}},  // split a quarter along, growth 0.5
      {0.5f, 2, std::nullopt, {6}},                        // the split point only
      {0.5f, 3, std::nullopt, {6}},
      {0.5f, 4, std::nullopt, {6, 9, 3}},
      {0.5f, 5, std::nullopt, {6, 8.4f, 3.6f}},
      {0.75f, 6, true, {3, 5.5f, 8.5f}},                   // forward walker only
      {0.75f, 6, false, {3, 1.5f, 0.5f}},                  // backward walker only
  };
  for (const Case& c : cases) {
    std::vector<Vector2> points{{-1, 0}};  // appended to, never cleared
    VeskEditEngine::CreatDeltaPoint(points, {0, 0}, {12, 0}, c.ratio, c.count, c.isLeft);
    std::vector<float> expected{-1};
    expected.insert(expected.end(), c.xs.begin(), c.xs.end());
    const std::vector<float> xs = Xs(points);
    ASSERT_EQ(xs.size(), expected.size()) << "ratio " << c.ratio << " count " << c.count;
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-5) << "point " << i;
  }
}

// Every point lies on the line through the ends; for ratios near a half (as the face's
// proportions give) strictly between them.
TEST(CreatDeltaPoint, EvenCountsGiveOneLessPointOnTheSegment) {
  const Vector2 s(3, -2), e(-5, 9);
  for (int count : {6, 8, 10, 12, 14, 16}) {
    for (float ratio : {0.4f, 0.5f, 0.6f}) {
      std::vector<Vector2> points;
      VeskEditEngine::CreatDeltaPoint(points, s, e, ratio, count);
      ASSERT_EQ(points.size(), static_cast<size_t>(count - 1));
      EXPECT_NEAR(points[0].x, (s + (e - s) * (1 - ratio)).x, 1e-5);
      for (Vector2 p : points) {
        // Projection onto the segment: 0 at s, 1 at e.
        const float t = Vector2::Dot(p - s, e - s) / Vector2::Dot(e - s, e - s);
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        EXPECT_NEAR((s + (e - s) * t - p).magnitude(), 0, 1e-4) << "on the segment";
      }
    }
  }
}

// Steps of 2 are counted from x = 1: 1 + 2, 1 - 2, 1 + 4, 1 - 4, so the backward points pass the
// segment's start.
TEST(CreatDeltaPoint, AGivenFirstPointIsUsedButNotAppended) {
  std::vector<Vector2> points;
  VeskEditEngine::CreatDeltaPoint(points, {0, 0}, {12, 0}, 0.5f, 6, std::nullopt, Vector2(1, 0));
  EXPECT_EQ(Xs(points), (std::vector<float>{3, -1, 5, -3}));
}

}  // namespace
