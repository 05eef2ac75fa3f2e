/*
 * Turns a few control points into a 256-entry level table with a natural cubic spline.
 * SortSplinePoints comes first: it leaves finite points in strictly ascending x, which the other
 * functions need because they divide by the distance between neighbours. NaturalSplineLevels then
 * gets the second derivatives by solving a tridiagonal system and evaluates one cubic per pair of
 * points. Nothing is kept between calls.
 */
#include "algorithms/curve_spline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common::Curve {
namespace {

constexpr int kLevels = 256;

// Clamps before the cast, since converting a double outside the int range is undefined. The
// fraction is dropped, so 127.9 gives 127.
int ClampLevel(double value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<int>(value);
}

}  // namespace

std::vector<double> NaturalSplineSecondDerivatives(std::span<const SplinePoint> points) {
  const size_t n = points.size();
  if (n == 0) return {};
  if (n == 1) return {0.0};
  // One row (lower, diagonal, upper | right side) per point; the end rows pin M to 0.
  std::vector<std::array<double, 3>> rows(n, {0, 0, 0});
  std::vector<double> right(n, 0.0);
  rows[0][1] = 1;
  rows[n - 1][1] = 1;
  // Each inner row demands equal slopes on both sides of point i. For (0,0), (100,200), (200,200)
  // the row is 16.67, 66.67, 16.67 with right side 0 - 2 = -2, so M in the middle is -2 / 66.67 =
  // -0.03. Two points skip this loop and give a straight line.
  for (size_t i = 1; i + 1 < n; ++i) {
    const SplinePoint& a = points[i - 1];
    const SplinePoint& b = points[i];
    const SplinePoint& c = points[i + 1];
    rows[i] = {(b.x - a.x) / 6, (c.x - a.x) / 3, (c.x - b.x) / 6};
    right[i] = (c.y - b.y) / (c.x - b.x) - (b.y - a.y) / (b.x - a.x);
  }
  for (size_t i = 1; i < n; ++i) {  // forward: clear the lower diagonal
    // No pivoting is needed: with ascending x an inner diagonal is twice the sum of its two
    // neighbours, so the divisor stays positive.
    const double k = rows[i][0] / rows[i - 1][1];
    rows[i][1] -= k * rows[i - 1][2];
    rows[i][0] = 0;
    right[i] -= k * right[i - 1];
  }
  // The test decrements i, so the body runs from n - 2 down to 0 without the unsigned index
  // wrapping.
  for (size_t i = n - 1; i-- > 0;) {  // backward: clear the upper diagonal
    const double k = rows[i][2] / rows[i + 1][1];
    rows[i][1] -= k * rows[i + 1][0];
    rows[i][2] = 0;
    right[i] -= k * right[i + 1];
  }
  std::vector<double> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = right[i] / rows[i][1];
  return m;
}

bool SortSplinePoints(std::vector<SplinePoint>& points, std::string_view who) {
  // Must precede the sort: a NaN would break the ordering that the comparator promises.
  for (const SplinePoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      VeskLogger::LogError(std::string(who) + " : curve point is not a finite number; curve unchanged");
      return false;
    }
  }
  std::stable_sort(points.begin(), points.end(), [](const SplinePoint& a, const SplinePoint& b) { return a.x < b.x; });
  // After sorting, equal x values are adjacent, so comparing neighbours finds them. The caller's
  // vector stays reordered even when this fails.
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i].x == points[i - 1].x) {
      VeskLogger::LogError(std::string(who) + " : two curve points at x " + VeskLogger::TextOf(points[i].x) +
                           "; curve unchanged");
      return false;
    }
  }
  return true;
}

std::array<int, 256> NaturalSplineLevels(std::span<const SplinePoint> sortedPoints) {
  std::array<int, kLevels> levels{};
  for (int j = 0; j < kLevels; ++j) levels[j] = j;
  if (sortedPoints.size() < 2) return levels;
  const std::vector<double> m = NaturalSplineSecondDerivatives(sortedPoints);
  const SplinePoint& first = sortedPoints.front();
  const SplinePoint& last = sortedPoints.back();
  // Whole levels inside [from, to], limited to the table.
  auto levelRange = [](double from, double to, auto&& write) {
    // Points at x 10.4 and 20.6 write levels 11 to 20. A point on a whole level is written by both
    // its segments, with the same value.
    const double lo = std::max(std::ceil(from), 0.0), hi = std::min(std::floor(to), 255.0);
    for (double j = lo; j <= hi; ++j) write(static_cast<int>(j));
  };
  for (int j = 0; j < kLevels && j < first.x; ++j) levels[j] = ClampLevel(first.y);
  for (size_t i = 0; i + 1 < sortedPoints.size(); ++i) {
    const SplinePoint& p = sortedPoints[i];
    const SplinePoint& q = sortedPoints[i + 1];
    const double h = q.x - p.x;
    levelRange(p.x, q.x, [&](int j) {
      const double t = (j - p.x) / h, u = 1 - t;
      // Straight-line blend plus a bend that vanishes at both ends. In the three-point example
      // above, level 50 has t = u = 0.5: 100 + 1666.67 * 0.01125 = 118.75, stored as 118.
      const double value = u * p.y + t * q.y + (h * h / 6) * ((t * t * t - t) * m[i + 1] + (u * u * u - u) * m[i]);
      levels[j] = ClampLevel(value);
    });
  }
  for (int j = kLevels - 1; j >= 0 && j > last.x; --j) levels[j] = ClampLevel(last.y);
  return levels;
}

}  // namespace VeskEditEngine::Common::Curve
