#include "algorithms/extension_methold_geometry.h"

#include <algorithm>
#include <cmath>

namespace VeskEditEngine::Common::ExtensionMethold {

float DistanceOfPoint(vesk::Vector2 pointA, vesk::Vector2 pointB) {
  return vesk::Vector2::Distance(pointA, pointB);
}

float DistanceOfSegDist(vesk::Vector2 originPoint, vesk::Vector2 startVe2, vesk::Vector2 endVe2) {
  const vesk::Vector2 p = originPoint, s = startVe2, e = endVe2;
  const float cross = (s.x - e.x) * p.y + (e.y - s.y) * p.x + s.y * e.x - s.x * e.y;
  return std::fabs(cross) / (s - e).magnitude();
}

float AngleOfVector(vesk::Vector2 orgv, vesk::Vector2 otherv) {
  const float cosine = vesk::Vector2::Dot(orgv, otherv) / (orgv.magnitude() * otherv.magnitude());
  // Rounding may leave parallel vectors a hair beyond +-1; clamp so they give 0 or pi
  // instead of NaN. A zero-length vector keeps its NaN.
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

vesk::Vector2 RotateWithPoint(vesk::Vector2 originPoint, vesk::Vector2 centerPoint, float angle) {
  const float radians = angle * 3.1415927f / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  const vesk::Vector2 d = originPoint - centerPoint;
  return centerPoint + vesk::Vector2(d.x * c - d.y * s, d.y * c + d.x * s);
}

}  // namespace VeskEditEngine::Common::ExtensionMethold
