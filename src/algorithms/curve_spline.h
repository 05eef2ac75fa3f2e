#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

// The natural cubic spline behind the freely placed tone-curve points.
namespace VeskEditEngine::Common::Curve {

struct SplinePoint {
  double x = 0, y = 0;
};

// Second derivatives at each point of the natural cubic spline through `points` (taken
// in the given order, which must be ascending in x): zero at both ends. One point gives
// {0}, none an empty list.
std::vector<double> NaturalSplineSecondDerivatives(std::span<const SplinePoint> points);

// Sorts the points by x; false, with a log line naming `who`, when two share an x or a
// coordinate is not finite (the spline would divide by zero).
bool SortSplinePoints(std::vector<SplinePoint>& points, std::string_view who);

// The levels 0..255 of the curve through sorted points (at least two): levels before the
// first point take its y, after the last one its y, between them the spline, each clamped
// to 0..255 and truncated.
std::array<int, 256> NaturalSplineLevels(std::span<const SplinePoint> sortedPoints);

}  // namespace VeskEditEngine::Common::Curve
