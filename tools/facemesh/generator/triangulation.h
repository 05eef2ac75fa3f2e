#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace facemesh {

struct Point {
  double x = 0, y = 0;
};

using Triangle = std::array<int, 3>;
using Segment = std::pair<int, int>;

// Constrained Delaunay triangulation. Every segment of `constraints` becomes an edge (a
// segment that passes through another point fails); `boundary`, a closed polygon of point
// indices among the constraints' ends, is made of edges too and only the triangles inside
// it are kept. Ties between cocircular points (a symmetric face has many) are broken by a
// tiny, fixed perturbation. Triangles come out counter-clockwise. Empty, with `error`,
// when a constraint cannot be inserted.
std::vector<Triangle> Triangulate(const std::vector<Point>& points, const std::vector<Segment>& constraints,
                                  const std::vector<int>& boundary, std::string& error);

// Signed area, positive for counter-clockwise.
double SignedArea(const Point& a, const Point& b, const Point& c);
// Smallest interior angle in degrees.
double SmallestAngle(const Point& a, const Point& b, const Point& c);
// Even-odd test of a point against a closed polygon.
bool InsidePolygon(const std::vector<Point>& points, const std::vector<int>& polygon, const Point& p);

}  // namespace facemesh
