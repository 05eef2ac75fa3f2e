/*
 * Provides the geometry for feathered regions: a distance function gives a signed pixel distance,
 * which Soft turns into coverage from 0 to 1. Curve supplies polylines that can serve as outlines
 * or strokes.
 */
#include "generator/shapes.h"

#include <algorithm>
#include <cmath>

namespace facemesh {
namespace {

float SegmentDistance(Vector2 a, Vector2 b, Vector2 p) {
  const Vector2 ab = b - a, ap = p - a;
  const float length2 = Vector2::Dot(ab, ab);
  // Clamping keeps the nearest point on the segment; a zero-length segment counts as a single
  // point.
  const float t = length2 > 0 ? std::clamp(Vector2::Dot(ap, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return (ap - ab * t).magnitude();
}

}  // namespace

float PolygonDistance(const std::vector<Vector2>& polygon, Vector2 p) {
  float nearest = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vector2 a = polygon[i], b = polygon[j];
    nearest = std::min(nearest, SegmentDistance(a, b, p));
    // Toggles at each edge crossed to the right of p. Horizontal edges fail the first test, so the
    // division never meets a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -nearest : nearest;
}

float StrokeDistance(const std::vector<Vector2>& line, float radius, Vector2 p) {
  float nearest = 1e30f;
  for (size_t i = 0; i + 1 < line.size(); ++i) nearest = std::min(nearest, SegmentDistance(line[i], line[i + 1], p));
  return nearest - radius;
}

float EllipseDistance(Vector2 centre, Vector2 radii, Vector2 p) {
  const Vector2 q((p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y);
  const float r = q.magnitude();
  // With radii (4, 2) and p 8 to the right, r is 2 and the result 2, though the true gap is 4.
  return (r - 1.0f) * std::min(radii.x, radii.y);
}

float Soft(float distance, float inner, float outer) {
  // Needs inner + outer above zero. With both 2, distance 1 gives t = 0.25 and a result of about
  // 0.16.
  const float t = std::clamp((outer - distance) / (inner + outer), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

std::vector<Vector2> Curve(Vector2 a, Vector2 c, Vector2 b, int count) {
  std::vector<Vector2> points;
  for (int i = 0; i <= count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count), u = 1 - t;
    points.push_back(a * (u * u) + c * (2 * t * u) + b * (t * t));
  }
  return points;
}

}  // namespace facemesh
