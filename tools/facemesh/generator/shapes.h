#pragma once

#include <vector>

#include "platform/math/vector.h"

namespace facemesh {

using vesk::Vector2;

// Signed distances (negative inside) of a few region shapes, in the canonical face's
// pixels, for painting feathered masks.
float PolygonDistance(const std::vector<Vector2>& polygon, Vector2 p);
// A stroke of `radius` along a polyline.
float StrokeDistance(const std::vector<Vector2>& line, float radius, Vector2 p);
// Approximate for an ellipse (exact for a circle): the radial distance scaled back.
float EllipseDistance(Vector2 centre, Vector2 radii, Vector2 p);

// 1 when the signed distance is at most -inner, 0 from +outer on, smooth in between.
float Soft(float distance, float inner, float outer);

// `count` + 1 points of the quadratic curve with control point c, ends included.
std::vector<Vector2> Curve(Vector2 a, Vector2 c, Vector2 b, int count);

}  // namespace facemesh
