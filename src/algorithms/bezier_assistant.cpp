/*
 * Samples quadratic curves into point lists and does small line geometry on 2-D points. A middle
 * point the curve should pass near is first turned into a control point, and PointAt then
 * evaluates the curve at evenly spaced t. The Besier functions share one sampling loop with cuts
 * at both ends, while the DoubleBezier functions sample only the interior. Nothing is kept between
 * calls.
 */
#include "algorithms/bezier_assistant.h"

#include <cmath>
#include <stdexcept>

namespace VeskCameraEngine {

using vesk::Vector2;
using vesk::Vector3;

namespace {

// Calls `emit` with B(i / count) for i = startCut .. count - endCut - 1 on the curve through
// p1; nothing when startCut >= count - endCut.
template <class Emit>
void ForEachBesierPoint(Vector2 p0, Vector2 p1, Vector2 p2, int count, int startCut, int endCut, Emit emit) {
  const Vector2 c = BezierAssistant::GetBezierControlPointByMiddlePoint(p0, p1, p2);
  // With count 10, startCut 2 and endCut 3, i runs from 2 to 6, so t goes from 0.2 to 0.6. With no
  // cuts p0 is emitted but p2 is not, so a following segment that starts at p2 does not repeat it.
  for (int i = startCut; i < count - endCut; ++i) {
    emit(BezierAssistant::PointAt(p0, c, p2, static_cast<float>(i) / static_cast<float>(count)));
  }
}

}  // namespace

Vector2 BezierAssistant::GetBezierControlPointByMiddlePoint(Vector2 p0, Vector2 p1, Vector2 p2) {
  const float d1 = (p0 - p1).magnitude();
  const float d2 = (p2 - p1).magnitude();
  // The two unit vectors sum along the bisector at p1, and the control point is pushed to the
  // opposite side. For (0,0), (1,1), (2,0) this gives (1,2), and the curve meets (1,1) exactly at
  // t = 0.5, as it does whenever both distances are equal.
  return p1 - ((p0 - p1) / d1 + (p2 - p1) / d2) * (std::sqrt(d1 * d2) / 2);
}

void BezierAssistant::AddBesierPoints(std::vector<Vector2>& orgList, Vector2 p0, Vector2 p1, Vector2 p2,
                                      int count, int startCut, int endCut) {
  ForEachBesierPoint(p0, p1, p2, count, startCut, endCut, [&](Vector2 p) { orgList.push_back(p); });
}

void BezierAssistant::AddBesierPoints(std::vector<Vector3>& orgList, Vector2 p0, Vector2 p1, Vector2 p2,
                                      int count, int startCut, int endCut) {
  ForEachBesierPoint(p0, p1, p2, count, startCut, endCut,
                     [&](Vector2 p) { orgList.emplace_back(p.x, p.y, 0.0f); });
}

void BezierAssistant::AddBesierPointsWithDirection(std::vector<Vector2>& orgList, Vector2 p0, Vector2 p1,
                                                   Vector2 p2, Vector2 withDirction, int count,
                                                   int startCut, int endCut) {
  ForEachBesierPoint(p0, p1, p2, count, startCut, endCut,
                     [&](Vector2 p) { orgList.push_back(p + withDirction); });
}

std::vector<Vector2> BezierAssistant::GetBesierPoints(Vector2 p0, Vector2 p1, Vector2 p2,
                                                      Vector2 withDirction, int count, int startCut,
                                                      int endCut) {
  std::vector<Vector2> points;
  AddBesierPointsWithDirection(points, p0, p1, p2, withDirction, count, startCut, endCut);
  return points;
}

std::vector<Vector2> BezierAssistant::GetDoubleBezier(Vector2 cp0, Vector2 cp1, Vector2 cp2, int partCount) {
  std::vector<Vector2> points;
  // Must come before reserve: a negative count cast to size_t would become a huge request.
  if (partCount <= 0) return points;
  points.reserve(static_cast<size_t>(partCount));
  const float steps = static_cast<float>(partCount) + 1;
  for (int i = 1; i <= partCount; ++i) points.push_back(PointAt(cp0, cp1, cp2, static_cast<float>(i) / steps));
  return points;
}

std::vector<Vector2> BezierAssistant::GetDoubleBezierPassPoints(Vector2 cp0, Vector2 cp1, Vector2 cp2,
                                                                int partCount) {
  return GetDoubleBezier(cp0, GetBezierControlPointByMiddlePoint(cp0, cp1, cp2), cp2, partCount);
}

std::vector<Vector2> BezierAssistant::GetDoubleBezierPassPoints(std::span<const Vector2> pts, int partCount) {
  if (pts.size() < 3) throw std::invalid_argument("GetDoubleBezierPassPoints needs three points");
  return GetDoubleBezierPassPoints(pts[0], pts[1], pts[2], partCount);
}

// Works from the slope, so a vertical line needs its own branch. From (0,0) through (3,4) with
// distance 5, k is 4/3 and s is 3, giving (6,8); distance -5 gives (0,0).
Vector2 BezierAssistant::ExtensionPoint(Vector2 p0, Vector2 p1, float distance) {
  const float a = std::fabs(distance);
  if (p0.x != p1.x) {
    const float k = (p1.y - p0.y) / (p1.x - p0.x);
    const float s = a / std::sqrt(1 + k * k);
    const bool towardLargerX = (p0.x < p1.x) == (distance > 0);
    const float x = towardLargerX ? p1.x + s : p1.x - s;
    return {x, p1.y + k * (x - p1.x)};
  }
  const bool towardLargerY = (p0.y < p1.y) == (distance > 0);
  return {p1.x, towardLargerY ? p1.y + a : p1.y - a};
}

Vector2 BezierAssistant::ExtensionPointByPercent(Vector2 p0, Vector2 p1, float percent) {
  // The percent is a fraction of the segment's length: 0.5 goes half a length past p1, and -1
  // returns to p0.
  return ExtensionPoint(p0, p1, (p0 - p1).magnitude() * percent);
}

// Solves y = k * x + b for both lines. They are treated as endless, so the result may lie outside
// either segment.
Vector2 BezierAssistant::GetCrossPoint(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3) {
  const float k1 = (p1.y - p0.y) / (p1.x - p0.x);
  const float k2 = (p3.y - p2.y) / (p3.x - p2.x);
  const float b1 = p0.y - k1 * p0.x;
  const float b2 = p2.y - k2 * p2.x;
  const float x = (b2 - b1) / (k1 - k2);
  return {x, b1 + k1 * x};
}

Vector2 BezierAssistant::GetVeticalVector(Vector2 v0, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const Vector2 turned(v0.x * c - v0.y * s, v0.y * c + v0.x * s);
  // Turning keeps the length, so this is also v0's length; the threshold avoids dividing by almost
  // zero.
  const float length = turned.magnitude();
  return length > 1e-5f ? turned / length : Vector2();
}

}  // namespace VeskCameraEngine
