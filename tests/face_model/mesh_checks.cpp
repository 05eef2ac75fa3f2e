/*
 * Inspects a triangle list in two passes. The first walks the corners three at a time, checks
 * them, sums the geometry and counts each edge in the direction its triangle runs it. The second
 * keeps the edges that have no reverse partner, chains them from start to end vertex, and walks
 * the chains to count loops and measure what they enclose.
 */
#include "mesh_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "face_fixtures.h"

namespace face_test {

MeshShape InspectMesh(std::span<const vesk::Vector2> points, std::span<const int> triangles) {
  MeshShape shape;
  const int n = static_cast<int>(points.size());
  std::map<std::pair<int, int>, int> directed;
  std::set<std::array<int, 3>> seen;
  std::vector<int> uses(points.size(), 0);
  // Leftover indices make the list invalid, and the loop below never reads them. An empty list
  // counts as valid.
  shape.valid = triangles.size() % 3 == 0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n || a == b || b == c || a == c) {
      // Skipping here keeps bad indices away from uses and points, so the sums cover only the
      // remaining triangles.
      shape.valid = false;
      continue;
    }
    // Sorting the corners makes 0,1,2 and 2,0,1 the same key, so a repeat is found whatever its
    // start or winding.
    std::array<int, 3> key{a, b, c};
    std::sort(key.begin(), key.end());
    if (!seen.insert(key).second) shape.valid = false;
    ++uses[a], ++uses[b], ++uses[c];
    // Neighbours with equal winding run their shared edge in opposite directions. Triangles 0,1,2
    // and 0,2,3 give 2->0 and 0->2, which pair up, and leave the outline 0->1->2->3->0.
    for (auto [u, v] : {std::pair{a, b}, {b, c}, {c, a}}) ++directed[{u, v}];
    const double cross = Cross(points[a], points[b], points[c]);
    (cross < 0 ? shape.clockwise : cross > 0 ? shape.counterClockwise : shape.flat)++;
    shape.area += std::fabs(cross) / 2;
    auto angle = [&](int at, int p, int q) {
      const vesk::Vector2 u = points[p] - points[at], v = points[q] - points[at];
      // atan2 needs no normalised vectors and stays defined for coinciding points, where it
      // returns 0.
      return std::atan2(std::fabs(Cross(points[at], points[p], points[q])), static_cast<double>(vesk::Vector2::Dot(u, v)));
    };
    shape.smallestAngle = std::min(shape.smallestAngle, std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)}) * 180 / 3.14159265358979323846);
  }
  shape.unusedVertices = static_cast<int>(std::count(uses.begin(), uses.end(), 0));

  // Outline edges: directed edges whose reverse is in no triangle.
  shape.manifold = true;
  std::map<int, int> next;
  for (auto [edge, count] : directed) {
    if (count > 1) shape.manifold = false;
    if (!directed.count({edge.second, edge.first})) {
      if (next.count(edge.first)) shape.manifold = false;  // two outline edges leave one vertex
      next[edge.first] = edge.second;
    }
  }
  std::set<int> visited;
  for (auto [start, ignored] : next) {
    if (visited.count(start)) continue;
    ++shape.outlineLoops;
    double twiceArea = 0;
    int at = start;
    do {
      visited.insert(at);
      ++shape.outlineVertices;
      const auto it = next.find(at);
      if (it == next.end()) {
        shape.manifold = false;
        break;
      }
      // Shoelace term of one outline edge, widened to double before multiplying to limit rounding.
      twiceArea += static_cast<double>(points[at].x) * points[it->second].y -
                   static_cast<double>(points[it->second].x) * points[at].y;
      at = it->second;
    } while (at != start);
    // The absolute value is taken per loop, so winding has no effect and a hole's loop adds to the
    // total.
    shape.outlineArea += std::fabs(twiceArea) / 2;
  }
  return shape;
}

}  // namespace face_test
