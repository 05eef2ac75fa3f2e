#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/math/vector.h"

namespace face_test {

// What a triangle list over 2-D points looks like as a surface.
struct MeshShape {
  bool valid = false;       // indices in range, no repeated corner or triangle
  bool manifold = false;    // every edge in one or two triangles, shared edges run opposite
  int clockwise = 0, counterClockwise = 0, flat = 0;
  int unusedVertices = 0;
  int outlineLoops = 0;     // closed loops of edges that belong to one triangle only
  int outlineVertices = 0;
  double area = 0;          // sum of the triangles' absolute areas
  double outlineArea = 0;   // absolute area enclosed by the outline loops
  double smallestAngle = 180;  // degrees
};

MeshShape InspectMesh(std::span<const vesk::Vector2> points, std::span<const int> triangles);

}  // namespace face_test
