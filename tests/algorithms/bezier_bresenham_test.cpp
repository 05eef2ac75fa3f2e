/*
 * Pins down the numeric behaviour of the Bezier helpers and of the 2D and 3D line walkers. The
 * Bezier tests share one arch and compare the helpers with PointAt evaluated at the expected
 * parameter. The line tests collect a walker's points by iterating it and compare them with exact
 * sequences, so a change in rounding or in the driving axis shows up at once. Ends that can't be
 * walked must give an empty sequence and a log line, not an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ranges>
#include <vector>

#include "algorithms/bezier_assistant.h"
#include "algorithms/bresenham_2d.h"
#include "algorithms/bresenham_3d.h"
#include "support/log_capture.h"

namespace {

using VeskCameraEngine::BezierAssistant;
using VeskCameraEngine::Bresenham2D;
using VeskCameraEngine::Bresenham3D;
using vesk::Vector2;
using vesk::Vector2Int;
using vesk::Vector3;

void expectNear(Vector2 got, Vector2 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
}

// A symmetric arch: the control point through (0, 1) is (0, 2) and B(0.5) is (0, 1).
const Vector2 kP0{-1, 0}, kP1{0, 1}, kP2{1, 0};

// The reference curve takes the control point (0, 2) directly, while many calls below pass kP1,
// the point to go through. At t = 0.5 it gives 0.25 * (-1, 0) + 0.5 * (0, 2) + 0.25 * (1, 0) = (0,
// 1).
Vector2 archAt(float t) { return BezierAssistant::PointAt(kP0, {0, 2}, kP2, t); }

TEST(BezierAssistant, ControlPointMakesTheCurvePassThroughTheMiddle) {
  expectNear(BezierAssistant::GetBezierControlPointByMiddlePoint(kP0, kP1, kP2), {0, 2});
  expectNear(archAt(0.5f), kP1);
  // An asymmetric case still passes near the middle point.
  const Vector2 a{0, 0}, m{3, 2}, b{4, 0};
  // The middle point is nearer to b than to a here, so the test doesn't fix the parameter at which
  // the curve passes it.
  const Vector2 c = BezierAssistant::GetBezierControlPointByMiddlePoint(a, m, b);
  float best = 1e9f;
  // Takes the smallest distance over 101 samples; the tolerance below leaves room for the gaps
  // between samples.
  for (int i = 0; i <= 100; ++i) best = std::min(best, (BezierAssistant::PointAt(a, c, b, i / 100.0f) - m).magnitude());
  EXPECT_LT(best, 0.1f);
}

TEST(BezierAssistant, AddBesierPointsRespectsCountAndCuts) {
  struct Case {
    int count, startCut, endCut;
    std::vector<int> steps;  // expected i of B(i / count)
  };
  const Case cases[] = {
      {9, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // p2 itself (t = 1) is not included
      {9, 2, 3, {2, 3, 4, 5}},
      {4, 2, 2, {}},
      {4, 3, 2, {}},
      {0, 0, 0, {}},
  };
  // The points kept are i = startCut up to count - endCut - 1: 9 with cuts 2 and 3 leaves 2 to 5.
  // Cuts that add up to count or more, such as 2 and 2 out of 4, leave nothing and are not an
  // error.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.startCut << "/" << c.endCut);
    std::vector<Vector2> list{{7, 7}};  // points are appended after what is there
    BezierAssistant::AddBesierPoints(list, kP0, kP1, kP2, c.count, c.startCut, c.endCut);
    ASSERT_EQ(list.size(), c.steps.size() + 1);
    EXPECT_EQ(list[0], Vector2(7, 7));
    // Index k + 1 skips the point that was there before. The match with archAt also shows that the
    // call turns kP1 into the control point (0, 2) itself.
    for (size_t k = 0; k < c.steps.size(); ++k) expectNear(list[k + 1], archAt(float(c.steps[k]) / float(c.count)));

    // The Vector3 overload must give the same curve in the z = 0 plane. This list starts empty, so
    // its indices are one behind those of list.
    std::vector<Vector3> list3;
    BezierAssistant::AddBesierPoints(list3, kP0, kP1, kP2, c.count, c.startCut, c.endCut);
    ASSERT_EQ(list3.size(), c.steps.size());
    for (size_t k = 0; k < list3.size(); ++k) {
      expectNear(list3[k].xy(), list[k + 1]);
      EXPECT_EQ(list3[k].z, 0);
    }

    // The extra argument is an offset added to each point after the curve is evaluated.
    const std::vector<Vector2> moved = BezierAssistant::GetBesierPoints(kP0, kP1, kP2, {10, -1}, c.count,
                                                                        c.startCut, c.endCut);
    ASSERT_EQ(moved.size(), c.steps.size());
    for (size_t k = 0; k < moved.size(); ++k) expectNear(moved[k], list[k + 1] + Vector2(10, -1));
  }
}

TEST(BezierAssistant, DoubleBezierLeavesOutTheEnds) {
  // A count of n places points at t = k / (n + 1) for k from 1 to n, so 3 gives quarters and
  // neither end. This function takes the control point; the PassPoints variant below takes the
  // point to go through.
  const std::vector<Vector2> points = BezierAssistant::GetDoubleBezier(kP0, {0, 2}, kP2, 3);
  ASSERT_EQ(points.size(), 3u);
  expectNear(points[0], archAt(0.25f));
  expectNear(points[1], archAt(0.5f));
  expectNear(points[2], archAt(0.75f));
  // A zero or negative count gives an empty list and doesn't throw.
  EXPECT_TRUE(BezierAssistant::GetDoubleBezier(kP0, kP1, kP2, 0).empty());
  EXPECT_TRUE(BezierAssistant::GetDoubleBezier(kP0, kP1, kP2, -2).empty());

  const std::vector<Vector2> pass = BezierAssistant::GetDoubleBezierPassPoints(kP0, kP1, kP2, 1);
  // One point falls at t = 1 / 2, which is the middle point itself.
  ASSERT_EQ(pass.size(), 1u);
  expectNear(pass[0], kP1);
  // The fourth point lies far off the arch, so using it would break the equality below: the first
  // three entries alone define the curve.
  const Vector2 pts[] = {kP0, kP1, kP2, {9, 9}};
  const std::vector<Vector2> fromArray = BezierAssistant::GetDoubleBezierPassPoints(pts, 3);
  const std::vector<Vector2> fromPoints = BezierAssistant::GetDoubleBezierPassPoints(kP0, kP1, kP2, 3);
  EXPECT_EQ(fromArray, fromPoints);
  // With fewer than three points there is no curve to build, and that throws.
  EXPECT_THROW(BezierAssistant::GetDoubleBezierPassPoints(std::span(pts, 2), 3), std::invalid_argument);
}

TEST(BezierAssistant, ExtensionPoint) {
  struct Case {
    Vector2 p0, p1;
    float distance;
    Vector2 expected;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, 2, {3, 0}},
      {{0, 0}, {1, 0}, -0.5f, {0.5f, 0}},
      {{2, 0}, {1, 0}, 2, {-1, 0}},
      {{2, 0}, {1, 0}, -0.5f, {1.5f, 0}},
      {{0, 0}, {0, 1}, 2, {0, 3}},  // vertical lines
      {{0, 1}, {0, 0}, 2, {0, -2}},
      {{0, 1}, {0, 0}, -0.25f, {0, 0.25f}},
      {{0, 0}, {3, 4}, 5, {6, 8}},
      {{3, 4}, {0, 0}, 5, {-3, -4}},
  };
  // The result lies past p1 on the line from p0, at the given distance from p1. From (0, 0) to (3,
  // 4) the unit direction is (0.6, 0.8), so 5 more leads to (6, 8). A negative distance goes back
  // towards p0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0.x << "," << c.p0.y << " -> " << c.p1.x << "," << c.p1.y << " by "
                                    << c.distance);
    expectNear(BezierAssistant::ExtensionPoint(c.p0, c.p1, c.distance), c.expected);
  }
  // Here the distance is a fraction of the segment's own length: half of (3, 4) added to (3, 4).
  expectNear(BezierAssistant::ExtensionPointByPercent({0, 0}, {3, 4}, 0.5f), {4.5f, 6});
}

TEST(BezierAssistant, CrossPointAndTurnedUnitVector) {
  expectNear(BezierAssistant::GetCrossPoint({0, 0}, {1, 1}, {0, 2}, {2, 0}), {1, 1});
  // The lines y = 2x + 1 and y = x - 2 meet outside both segments, so the arguments stand for
  // infinite lines.
  expectNear(BezierAssistant::GetCrossPoint({0, 1}, {1, 3}, {0, -2}, {1, -1}), {-3, -5});
  // The vector is turned counter-clockwise by the angle in radians and scaled to length 1, so the
  // length 2 is lost.
  expectNear(BezierAssistant::GetVeticalVector({2, 0}, std::numbers::pi_v<float> / 2), {0, 1});
  expectNear(BezierAssistant::GetVeticalVector({3, 4}, 0), {0.6f, 0.8f});
  // A zero vector has no direction; it must come back as zero and not as NaN from a division by
  // its length.
  EXPECT_EQ(BezierAssistant::GetVeticalVector({0, 0}, 1), Vector2(0, 0));
}

TEST(Bresenham2D, PointSequences) {
  struct Case {
    Vector2 start, end;
    std::vector<Vector2Int> points;
  };
  // The axis with the longer span moves by one per point, and the other one follows. The cells
  // depend on direction: (0, 0) to (3, 1) stays on y = 0 until the last point, while the way back
  // stays on y = 1. A span of 2.4, as from -0.5 to 1.9, gives 3 points.
  const Case cases[] = {
      {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {{3, 1}, {0, 0}, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},
      {{0, 0}, {-3, -1}, {{0, 0}, {-1, 0}, {-2, 0}, {-3, -1}}},
      {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},  // y drives
      {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
      {{0, 0}, {4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {{2, 2}, {2, 2}, {{2, 2}}},
      {{0.5f, 0.7f}, {3.5f, 1.2f}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},  // truncated, fractional steps
      {{-0.5f, 0}, {1.9f, 0}, {{0, 0}, {0, 0}, {1, 0}}},  // x = -0.5, 0.5, 1.5 truncate toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y);
    std::vector<Vector2Int> got;
    for (Vector2Int p : Bresenham2D(c.start, c.end)) got.push_back(p);
    EXPECT_EQ(got, c.points);
  }
}

TEST(Bresenham2D, IsALazyReusableView) {
  static_assert(std::ranges::forward_range<Bresenham2D> && std::ranges::view<Bresenham2D>);
  // The line is const, so iterating it must not need to change the view itself.
  const Bresenham2D line({0, 0}, {100000, 3});
  std::vector<Vector2Int> got;
  for (Vector2Int p : line) {  // the first three of a long line, without walking the rest
    got.push_back(p);
    if (got.size() == 3) break;
  }
  EXPECT_EQ(got, (std::vector<Vector2Int>{{0, 0}, {1, 0}, {2, 0}}));
  // One point per unit of the longer span, plus the start.
  EXPECT_EQ(std::ranges::distance(line), 100001);
  EXPECT_EQ(std::ranges::distance(line), 100001);  // enumerating again starts over
}

TEST(Bresenham2D, UnusableEndsGiveNoPointsAndALogLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Finite ends can be refused too. -3e7 fits an int, but above 2^24 = 16777216 a float can't hold
  // each whole number, so steps of one would no longer be exact.
  for (auto [start, end] : {std::pair<Vector2, Vector2>{{nan, 0}, {1, 1}},
                            {{0, 0}, {inf, 1}},
                            {{0, 0}, {1e30f, 0}},
                            {{-3e7f, 0}, {0, 0}}}) {
    // The capture must exist before the line is built, or its message would be missed.
    vesk::test::LogCapture log;
    EXPECT_TRUE(std::ranges::empty(Bresenham2D(start, end)));
    EXPECT_TRUE(log.contains("Bresenham2D")) << start.x << " " << end.x;
  }
}

TEST(Bresenham3D, PointSequences) {
  struct Case {
    Vector3 start, end;
    int steps;
    std::vector<Vector3> points;
  };
  // The minor axes change near the middle here: (0, 0, 0) to (3, 1, 0) rises at the third point,
  // whereas the 2D line rises at the fourth. steps divides the unit: with 2, the end (1, 0.5, 0)
  // is walked as (2, 1, 0) and scaled back by half.
  const Case cases[] = {
      {{0, 0, 0}, {3, 1, 0}, 1, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}},
      {{0, 0, 0}, {0, 0, -3}, 1, {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}, {0, 0, -3}}},  // z drives
      {{0, 0, 0}, {1, 4, 2}, 1, {{0, 0, 0}, {0, 1, 1}, {1, 2, 1}, {1, 3, 2}, {1, 4, 2}}},  // y drives
      {{0.9f, 0, 0}, {2.2f, 0, 0}, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},  // whole-number parts
      {{0, 0, 0}, {1, 0.5f, 0}, 2, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 0.5f, 0}}},
      {{5, 5, 5}, {5, 5, 5}, 1, {{5, 5, 5}}},
      {{0, 0, 0}, {1, 1, 1}, 0, {}},  // no lattice
      {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1, 1}, 1, {}},
      {{0, 0, 0}, {1e10f, 0, 0}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << "," << c.start.z << " -> " << c.end.x
                                    << "," << c.end.y << "," << c.end.z << " /" << c.steps);
    vesk::test::LogCapture log;
    std::vector<Vector3> got;
    for (Vector3 p : Bresenham3D(c.start, c.end, c.steps)) got.push_back(p);
    EXPECT_EQ(got, c.points);
    // A line is logged exactly for the cases without points; equal ends are valid and give one
    // point silently.
    EXPECT_EQ(log.contains("Bresenham3D"), c.points.empty());
  }
}

TEST(Bresenham3D, StepsAreConnectedAndEndAtTheEnd) {
  const Vector3 ends[][2] = {{{0, 0, 0}, {17, -5, 9}}, {{-4, 12, 3}, {6, -20, 1}}, {{1, 2, 3}, {-7, 2, 30}}};
  for (const auto& [start, end] : ends) {
    std::vector<Vector3> points;
    for (Vector3 p : Bresenham3D(start, end)) points.push_back(p);
    // Stops here on an empty result, since front() and back() below need an element.
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), start);
    EXPECT_EQ(points.back(), end);
    // Each axis may move by at most one between points, so diagonal neighbours count as connected.
    for (size_t i = 1; i < points.size(); ++i) {
      const Vector3 d = points[i] - points[i - 1];
      EXPECT_LE(std::fabs(d.x), 1);
      EXPECT_LE(std::fabs(d.y), 1);
      EXPECT_LE(std::fabs(d.z), 1);
    }
    const Vector3 span = end - start;
    // The first pair spans (17, -5, 9) and so needs 18 points: any more would mean a repeated
    // step, any fewer a gap.
    EXPECT_EQ(points.size(), 1 + std::max({std::fabs(span.x), std::fabs(span.y), std::fabs(span.z)}));
  }
}

}  // namespace
