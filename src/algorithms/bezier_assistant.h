#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "platform/math/vector.h"

namespace VeskCameraEngine {

// Quadratic Bezier curves, segment extension and line intersection for contour work.
class BezierAssistant {
 public:
  using Vector2 = vesk::Vector2;
  using Vector3 = vesk::Vector3;

  // The quadratic Bezier point at t with control point c.
  static Vector2 PointAt(Vector2 p0, Vector2 c, Vector2 p2, float t) {
    const float u = 1 - t;
    return p0 * (u * u) + c * (2 * t * u) + p2 * (t * t);
  }

  // Control point that makes the curve from p0 to p2 pass near p1 at its middle.
  // Equal neighbouring points divide by zero.
  static Vector2 GetBezierControlPointByMiddlePoint(Vector2 p0, Vector2 p1, Vector2 p2);

  static void AddBesierPoints(std::vector<Vector2>& orgList, Vector2 p0, Vector2 p1, Vector2 p2,
                              int count, int startCut, int endCut);
  // The same points with z = 0.
  static void AddBesierPoints(std::vector<Vector3>& orgList, Vector2 p0, Vector2 p1, Vector2 p2,
                              int count, int startCut, int endCut);
  // The same points, each moved by `withDirction`.
  static void AddBesierPointsWithDirection(std::vector<Vector2>& orgList, Vector2 p0, Vector2 p1,
                                           Vector2 p2, Vector2 withDirction, int count, int startCut,
                                           int endCut);
  static std::vector<Vector2> GetBesierPoints(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 withDirction,
                                              int count, int startCut, int endCut);

  // The curve with control point cp1 at t = i / (partCount + 1), i = 1 .. partCount: the
  // end points are not included.
  static std::vector<Vector2> GetDoubleBezier(Vector2 cp0, Vector2 cp1, Vector2 cp2, int partCount);
  // As GetDoubleBezier, on the curve that passes near cp1.
  static std::vector<Vector2> GetDoubleBezierPassPoints(Vector2 cp0, Vector2 cp1, Vector2 cp2,
                                                        int partCount);
  // The first three points of `pts`; fewer than three is a caller error (invalid_argument).
  static std::vector<Vector2> GetDoubleBezierPassPoints(std::span<const Vector2> pts, int partCount);

  // The point on the line p0-p1 at `distance` beyond p1 (back toward p0 when negative).
  static Vector2 ExtensionPoint(Vector2 p0, Vector2 p1, float distance);
  static Vector2 ExtensionPointByPercent(Vector2 p0, Vector2 p1, float percent);
  // Intersection of the lines p0-p1 and p2-p3; vertical or parallel lines divide by zero.
  static Vector2 GetCrossPoint(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
  // v0 turned by `angle` radians and scaled to length 1 (a near-zero vector gives zero).
  static Vector2 GetVeticalVector(Vector2 v0, float angle);
};

}  // namespace VeskCameraEngine
