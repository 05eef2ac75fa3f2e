/*
 * Computes a constrained Delaunay triangulation by incremental insertion and edge flips. Points
 * are shifted slightly and placed one by one inside a huge enclosing triangle; constraint segments
 * are then forced in by flipping the edges they cross, and further flips restore the Delaunay
 * property elsewhere. Finally the enclosing triangle and what lies outside the boundary are
 * dropped. The stages share one Mesh, whose triangles must stay counter-clockwise because the
 * circle test and the edge index depend on it.
 */
#include "generator/triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <unordered_map>

namespace facemesh {

double SignedArea(const Point& a, const Point& b, const Point& c) {
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

double SmallestAngle(const Point& a, const Point& b, const Point& c) {
  auto angle = [](const Point& at, const Point& p, const Point& q) {
    const double ux = p.x - at.x, uy = p.y - at.y, vx = q.x - at.x, vy = q.y - at.y;
    // Using atan2 of cross and dot product needs no division by side lengths, so a flat triangle
    // yields 0 or 180 degrees, not an invalid arccosine.
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
  };
  const double smallest = std::min({angle(a, b, c), angle(b, c, a), angle(c, a, b)});
  return smallest * 180.0 / 3.14159265358979323846;
}

bool InsidePolygon(const std::vector<Point>& points, const std::vector<int>& polygon, const Point& p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = points[polygon[i]];
    const Point& b = points[polygon[j]];
    // Counts crossings to the right of p. An end level with p belongs to one side only, so a
    // vertex shared by two edges is not counted twice.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

namespace {

double Orient(const Point& a, const Point& b, const Point& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Positive when d lies inside the circle through the counter-clockwise a, b, c.
double InCircle(const Point& a, const Point& b, const Point& c, const Point& d) {
  // Moves d to the origin and takes the circle determinant. For (1, 0), (0, 1), (-1, 0) and d at
  // the centre it is 2. Clockwise input flips the sign, which would invert each decision made from
  // it.
  const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
  const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
  return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

bool ProperlyCross(const Point& a, const Point& b, const Point& c, const Point& d) {
  // Strict signs mean that segments which only touch, share an end or lie on one line do not count
  // as crossing.
  return Orient(a, b, c) * Orient(a, b, d) < 0 && Orient(c, d, a) * Orient(c, d, b) < 0;
}

// Direction is kept: 1 -> 2 and 2 -> 1 give different keys, one for each triangle beside the edge.
uint64_t Key(int a, int b) { return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b); }

// Triangles with a directed-edge index, so neighbours are found in constant time.
class Mesh {
 public:
  explicit Mesh(std::vector<Point> points) : p(std::move(points)) {}

  std::vector<Point> p;
  std::vector<Triangle> tris;
  // Removed triangles keep their slot in tris and are only marked here, so indices stay valid
  // while loops run. Code that walks tris must skip dead entries.
  std::vector<bool> alive;

  // Corners must be counter-clockwise. A directed edge has room for one triangle, so a triangle
  // that already holds one of these edges has to be removed first.
  int Add(int a, int b, int c) {
    const int t = static_cast<int>(tris.size());
    tris.push_back({a, b, c});
    alive.push_back(true);
    edges_[Key(a, b)] = t;
    edges_[Key(b, c)] = t;
    edges_[Key(c, a)] = t;
    return t;
  }
  void Remove(int t) {
    alive[t] = false;
    const Triangle& v = tris[t];
    for (int i = 0; i < 3; ++i) edges_.erase(Key(v[i], v[(i + 1) % 3]));
  }
  // The triangle holding the directed edge a -> b, or -1.
  int Holding(int a, int b) const {
    const auto it = edges_.find(Key(a, b));
    return it == edges_.end() ? -1 : it->second;
  }
  // The vertex of triangle t opposite its directed edge a -> b.
  int Opposite(int t, int a, int b) const {
    for (int v : tris[t])
      if (v != a && v != b) return v;
    return -1;
  }
  double Area(int t) const { return SignedArea(p[tris[t][0]], p[tris[t][1]], p[tris[t][2]]); }

  // Replaces the diagonal u-v of the quad of its two triangles by the other diagonal;
  // false when the quad is not strictly convex. The new diagonal is (w1, w2).
  bool Flip(int u, int v, int& w1, int& w2) {
    const int t1 = Holding(u, v), t2 = Holding(v, u);
    if (t1 < 0 || t2 < 0) return false;
    w1 = Opposite(t1, u, v);
    w2 = Opposite(t2, v, u);
    if (!ProperlyCross(p[u], p[v], p[w1], p[w2])) return false;
    // Both removals come before the additions: the new triangles reuse the quad's outer directed
    // edges, and a later Remove would erase their fresh entries.
    Remove(t1);
    Remove(t2);
    Add(w1, u, w2);
    Add(w2, v, w1);
    return true;
  }

 private:
  std::unordered_map<uint64_t, int> edges_;
};

// Ties between cocircular points broken by a fixed, tiny perturbation.
std::vector<Point> Perturbed(const std::vector<Point>& points, double scale) {
  std::vector<Point> out = points;
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    // Fixed seed and wrapping 64-bit arithmetic give the same shifts on each run, hence the same
    // mesh for the same input. The top 53 bits fit a double exactly and map to -1 up to, but not
    // including, 1.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  };
  for (Point& q : out) {
    q.x += scale * 1e-9 * next();
    q.y += scale * 1e-9 * next();
  }
  return out;
}

// Adds the first count points to a mesh that already holds the enclosing triangle. Triangles whose
// circle contains the new point are removed, and the hole is filled with a fan from its rim to the
// point.
bool InsertPoints(Mesh& mesh, int count, std::string& error) {
  std::vector<char> bad;
  for (int i = 0; i < count; ++i) {
    const Point& q = mesh.p[i];
    bad.assign(mesh.tris.size(), 0);
    std::vector<int> cavity;
    for (size_t t = 0; t < mesh.tris.size(); ++t) {
      if (!mesh.alive[t]) continue;
      const Triangle& v = mesh.tris[t];
      if (InCircle(mesh.p[v[0]], mesh.p[v[1]], mesh.p[v[2]], q) > 0) {
        bad[t] = 1;
        cavity.push_back(static_cast<int>(t));
      }
    }
    std::vector<std::pair<int, int>> rim;
    for (int t : cavity) {
      const Triangle v = mesh.tris[t];
      for (int k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        const int twin = mesh.Holding(b, a);
        // An edge is on the rim when no removed triangle lies across it. This must be settled
        // before the removals below, which clear the edge index that Holding reads.
        if (twin < 0 || !bad[twin]) rim.emplace_back(a, b);
      }
    }
    for (int t : cavity) mesh.Remove(t);
    for (auto [a, b] : rim) {
      // The rim edge keeps its direction, so the new triangle is counter-clockwise if the point
      // sees that edge from inside the hole; the area test catches the rest.
      const int t = mesh.Add(a, b, i);
      if (mesh.Area(t) <= 0) {
        error = "point " + std::to_string(i) + " made a cavity that is not star-shaped";
        return false;
      }
    }
  }
  return true;
}

bool InsertConstraint(Mesh& mesh, int count, int a, int b, std::string& error) {
  if (mesh.Holding(a, b) >= 0 || mesh.Holding(b, a) >= 0) return true;
  const Point &pa = mesh.p[a], &pb = mesh.p[b];
  const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
  for (int k = 0; k < count; ++k) {
    if (k == a || k == b) continue;
    const Point& pk = mesh.p[k];
    const double along = ((pk.x - pa.x) * (pb.x - pa.x) + (pk.y - pa.y) * (pb.y - pa.y)) / (length * length);
    // Orient / length is the distance from the line. For a segment of length 0.5 the limit is
    // 5e-8, well above the 1e-9 shifts in a unit square, so a point meant to lie on the segment is
    // still caught.
    if (along > 0 && along < 1 && std::fabs(Orient(pa, pb, pk)) / length < 1e-7 * length) {
      error = "segment " + std::to_string(a) + "-" + std::to_string(b) + " passes through point " + std::to_string(k);
      return false;
    }
  }
  std::deque<std::pair<int, int>> crossing;
  for (size_t t = 0; t < mesh.tris.size(); ++t) {
    if (!mesh.alive[t]) continue;
    const Triangle& v = mesh.tris[t];
    for (int k = 0; k < 3; ++k) {
      const int u = v[k], w = v[(k + 1) % 3];
      // An inner edge appears once in each direction, so u < w queues it a single time.
      if (u < w && u != a && u != b && w != a && w != b && ProperlyCross(pa, pb, mesh.p[u], mesh.p[w]))
        crossing.emplace_back(u, w);
    }
  }
  for (int guard = 0; !crossing.empty(); ++guard) {
    if (guard > 1000000) {
      error = "segment " + std::to_string(a) + "-" + std::to_string(b) + " could not be inserted";
      return false;
    }
    const auto [u, v] = crossing.front();
    crossing.pop_front();
    int w1 = -1, w2 = -1;
    if (mesh.Holding(u, v) < 0) continue;  // flipped away already
    if (!mesh.Flip(u, v, w1, w2)) {
      // The quad is not convex yet. Flipping other crossing edges can change that, so this one
      // goes to the back of the queue; guard ends the loop if it never settles.
      crossing.emplace_back(u, v);
      continue;
    }
    // The new diagonal may still cross the segment and then needs another flip.
    if (w1 != a && w1 != b && w2 != a && w2 != b && ProperlyCross(pa, pb, mesh.p[w1], mesh.p[w2]))
      crossing.emplace_back(w1, w2);
  }
  if (mesh.Holding(a, b) < 0 && mesh.Holding(b, a) < 0) {
    error = "segment " + std::to_string(a) + "-" + std::to_string(b) + " is missing after insertion";
    return false;
  }
  return true;
}

// Lawson flips until every edge that is not a constraint is locally Delaunay.
void RestoreDelaunay(Mesh& mesh, const std::set<std::pair<int, int>>& fixed) {
  for (bool flipped = true; flipped;) {
    flipped = false;
    for (size_t t = 0; t < mesh.tris.size(); ++t) {
      if (!mesh.alive[t]) continue;
      // A copy, because Flip appends to tris and may move its storage. After a flip this triangle
      // is dead and the copy stale, so the inner loop stops; the new triangles are reached later
      // in the same pass.
      const Triangle v = mesh.tris[t];
      for (int k = 0; k < 3 && mesh.alive[t]; ++k) {
        const int u = v[k], w = v[(k + 1) % 3];
        if (fixed.count({std::min(u, w), std::max(u, w)})) continue;
        const int other = mesh.Holding(w, u);
        if (other < 0) continue;
        const int x = mesh.Opposite(other, w, u);
        if (InCircle(mesh.p[v[0]], mesh.p[v[1]], mesh.p[v[2]], mesh.p[x]) > 0) {
          int w1, w2;
          if (mesh.Flip(u, w, w1, w2)) flipped = true;
        }
      }
    }
  }
}

}  // namespace

std::vector<Triangle> Triangulate(const std::vector<Point>& input, const std::vector<Segment>& constraints,
                                  const std::vector<int>& boundary, std::string& error) {
  const int n = static_cast<int>(input.size());
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const Point& q : input) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  const double scale = std::max(maxX - minX, maxY - minY);
  std::vector<Point> points = Perturbed(input, scale);
  // In a unit square the corners are (-99.5, -99.5), (100.5, -99.5) and (0.5, 100.5), far enough
  // out to enclose all points. They take indices n to n + 2.
  const double cx = 0.5 * (minX + maxX), cy = 0.5 * (minY + maxY), far = 100 * scale;
  points.push_back({cx - far, cy - far});
  points.push_back({cx + far, cy - far});
  points.push_back({cx, cy + far});
  Mesh mesh(points);
  mesh.Add(n, n + 1, n + 2);
  if (!InsertPoints(mesh, n, error)) return {};

  std::vector<Segment> all = constraints;
  for (size_t i = 0; i < boundary.size(); ++i) all.emplace_back(boundary[i], boundary[(i + 1) % boundary.size()]);
  std::set<std::pair<int, int>> fixed;
  for (auto [a, b] : all) {
    if (!InsertConstraint(mesh, n, a, b, error)) return {};
    // Smaller index first, the order in which RestoreDelaunay looks edges up.
    fixed.insert({std::min(a, b), std::max(a, b)});
  }
  RestoreDelaunay(mesh, fixed);
  // Inserting a segment does not consult fixed, so one that crosses an earlier constraint can flip
  // it away; that shows up here.
  for (auto [a, b] : fixed)
    if (mesh.Holding(a, b) < 0 && mesh.Holding(b, a) < 0) {
      error = "segment " + std::to_string(a) + "-" + std::to_string(b) + " was lost";
      return {};
    }

  std::vector<Triangle> out;
  for (size_t t = 0; t < mesh.tris.size(); ++t) {
    if (!mesh.alive[t]) continue;
    const Triangle& v = mesh.tris[t];
    if (v[0] >= n || v[1] >= n || v[2] >= n) continue;
    // Boundary segments are edges, so a triangle lies wholly inside or outside and its centroid
    // decides for all of it. An empty boundary keeps each triangle free of enclosing corners.
    const Point centroid{(points[v[0]].x + points[v[1]].x + points[v[2]].x) / 3,
                         (points[v[0]].y + points[v[1]].y + points[v[2]].y) / 3};
    if (!boundary.empty() && !InsidePolygon(points, boundary, centroid)) continue;
    out.push_back(v);
  }
  return out;
}

}  // namespace facemesh
