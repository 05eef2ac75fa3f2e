/*
 * Fills the area around the face warp with triangles. Border vertices are picked from the warp
 * mesh by their second texture channel and sorted by angle about their mean c. Each neighbouring
 * pair then spans a wedge that is filled out to an enclosing rectangle. The sort must come first,
 * since neighbours in the array are taken as neighbours on the ring.
 */
#include "reshaping/warp_surround.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/mesh.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using vesk::Vector2;
using vesk::Vector3;

float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// Where the ray from c through p leaves the rectangle [lo, hi].
Vector2 OnRectangle(Vector2 c, Vector2 p, Vector2 lo, Vector2 hi) {
  const Vector2 d = p - c;
  // The nearest side wins: from (0, 0) through (0.25, 0.1) with hi at 0.5, the sides give t = 2
  // and t = 5, so the end is (0.5, 0.2).
  float t = 1e30f;
  if (d.x > 0) t = std::min(t, (hi.x - c.x) / d.x);
  if (d.x < 0) t = std::min(t, (lo.x - c.x) / d.x);
  if (d.y > 0) t = std::min(t, (hi.y - c.y) / d.y);
  if (d.y < 0) t = std::min(t, (lo.y - c.y) / d.y);
  return c + d * t;
}

}  // namespace

std::unique_ptr<vesk::Mesh> WarpSurroundMesh(const vesk::Mesh& warpMesh) {
  const auto& positions = warpMesh.vertices();
  const auto& canonical = warpMesh.uv2();
  std::vector<Vector2> ring;
  for (size_t k = 0; k < positions.size() && k < canonical.size(); ++k) {
    if (std::max(std::abs(canonical[k].x - 0.5f), std::abs(canonical[k].y - 0.5f)) > 0.499f) {
      ring.push_back({positions[k].x, positions[k].y});
    }
  }
  if (ring.size() < 3) return nullptr;
  Vector2 c{0, 0};
  for (Vector2 p : ring) c = c + p;
  c = c * (1.0f / float(ring.size()));
  const auto angle = [&](Vector2 p) { return std::atan2(p.y - c.y, p.x - c.x); };
  std::sort(ring.begin(), ring.end(), [&](Vector2 a, Vector2 b) { return angle(a) < angle(b); });

  // The target is [-0.5, 0.5]² in these coordinates; a ring running past it widens the
  // rectangle (the part outside the target is clipped).
  Vector2 lo{-0.5f, -0.5f}, hi{0.5f, 0.5f};
  for (Vector2 p : ring) {
    // The margin keeps the rectangle strictly outside the ring: a vertex at x = 0.5 moves hi.x to
    // 0.501.
    lo = {std::min(lo.x, p.x - 1e-3f), std::min(lo.y, p.y - 1e-3f)};
    hi = {std::max(hi.x, p.x + 1e-3f), std::max(hi.y, p.y + 1e-3f)};
  }
  const Vector2 corners[4] = {{hi.x, hi.y}, {lo.x, hi.y}, {lo.x, lo.y}, {hi.x, lo.y}};

  std::vector<Vector2> points;
  std::vector<int> triangles;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Vector2 a = ring[i], b = ring[(i + 1) % ring.size()];
    // The convex piece: a, its ray's end, the corners inside the wedge, b's ray's end, b.
    std::vector<Vector2> piece = {a, OnRectangle(c, a, lo, hi)};
    for (Vector2 corner : corners) {
      // Strict on both sides, because a corner exactly on a ray is already that ray's end and
      // would be added twice.
      if (Cross(a - c, corner - c) > 0 && Cross(corner - c, b - c) > 0) piece.push_back(corner);
    }
    // a and its ray's end stay in front; the fan needs the corners after them in counter-clockwise
    // order.
    std::sort(piece.begin() + 2, piece.end(), [&](Vector2 u, Vector2 v) { return Cross(u - c, v - c) > 0; });
    piece.push_back(OnRectangle(c, b, lo, hi));
    piece.push_back(b);
    const int first = int(points.size());
    points.insert(points.end(), piece.begin(), piece.end());
    for (int k = 1; k + 1 < int(piece.size()); ++k) {
      const Vector2 u = piece[size_t(k)] - a, v = piece[size_t(k) + 1] - a;
      // Two ring vertices at one position also end here: their piece is a, end, end, a, and both
      // its triangles have no area.
      if (std::abs(Cross(u, v)) < 1e-9f) continue;  // a ring vertex on the rectangle
      triangles.insert(triangles.end(), {first, first + k, first + k + 1});  // counter-clockwise
    }
  }

  std::vector<Vector3> vertices;
  std::vector<Vector2> uv, held(points.size(), Vector2{0, 0});
  for (Vector2 p : points) {
    vertices.push_back({p.x, p.y, 0});
    uv.push_back({p.x + 0.5f, p.y + 0.5f});
  }
  auto mesh = std::make_unique<vesk::Mesh>();
  mesh->name = "DeformationSurroundMesh";
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->SetUVs(0, uv);
  mesh->SetUVs(1, held);
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace VeskEditEngine::IDPhoto
