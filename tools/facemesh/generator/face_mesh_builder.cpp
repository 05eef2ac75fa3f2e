#include "generator/face_mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "face_model/extend_points.h"
#include "face_model/vesk_face_feature.h"

namespace facemesh {
namespace {

// Extended points that make up the face's outer ring, counter-clockwise (y up): the
// pushed-out contour from landmark 0's side round the chin, then the forehead arc from
// landmark 32's side over the top back to landmark 0's side.
std::vector<int> OuterRing() {
  std::vector<int> ring;
  for (int j = 24; j <= 56; ++j) ring.push_back(j);
  for (int j = 1; j <= 8; ++j) ring.push_back(j);
  ring.push_back(0);
  for (int j = 9; j <= 16; ++j) ring.push_back(j);
  return ring;
}

// Closed contours kept as mesh edges, so drawings in the layout follow the features.
std::vector<std::vector<int>> FeatureLoops() {
  std::vector<std::vector<int>> loops;
  auto range = [](int first, int last) {
    std::vector<int> r;
    for (int j = first; j <= last; ++j) r.push_back(j);
    return r;
  };
  loops.push_back(range(324, 375));  // outer lip
  loops.push_back(range(376, 411));  // inner lip
  loops.push_back(range(494, 525));  // left eye
  loops.push_back(range(526, 557));  // right eye
  // Brows: the outer end, the upper edge back from the outer end to the inner, then the
  // lower edge from the inner end out again.
  for (int first : {412, 437}) {
    std::vector<int> brow{first};
    for (int j = first + 12; j >= first + 1; --j) brow.push_back(j);
    for (int j = first + 13; j <= first + 24; ++j) brow.push_back(j);
    loops.push_back(brow);
  }
  return loops;
}

double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Vertex numbers: a few extended points have fixed vertices (the forehead top, the
// forehead arc's ends, the pushed-out chin, the nose centre and the chin landmark), and
// the first three triangles are fixed as (2, 5, 3), (18, 17, 23), (27, 17, 16): they are
// given to three triangles at the top of the forehead, the last two sharing a corner.
// Every other point takes the lowest free vertex number in point order. The triangles are
// listed after those three in order of their lowest vertex.
bool NumberVertices(const std::vector<Triangle>& tris, FaceMeshTables& out, std::string& error) {
  constexpr std::pair<int, int> kFixed[] = {{0, 303}, {16, 296}, {1, 237}, {40, 159}, {558, 605}, {579, 160}};
  std::map<int, int> vertexOf;
  std::set<int> taken;
  for (auto [point, vertex] : kFixed) vertexOf[point] = vertex, taken.insert(vertex);

  // Three triangles without fixed points, near the top of the forehead: A anywhere, B and C
  // sharing exactly one corner.
  auto free = [&](const Triangle& t) { return !vertexOf.count(t[0]) && !vertexOf.count(t[1]) && !vertexOf.count(t[2]); };
  auto height = [&](const Triangle& t) {
    return out.pointUV[t[0]].y + out.pointUV[t[1]].y + out.pointUV[t[2]].y;
  };
  std::vector<size_t> order(tris.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return height(tris[a]) > height(tris[b]); });
  size_t a = tris.size(), b = tris.size(), c = tris.size();
  int shared = -1;
  for (size_t i : order) {
    if (!free(tris[i])) continue;
    if (a == tris.size()) { a = i; continue; }
    auto meets = [&](size_t x, size_t y) {
      int common = 0;
      for (int p : tris[x]) for (int q : tris[y]) if (p == q) ++common;
      return common;
    };
    if (meets(i, a) != 0) continue;
    if (b == tris.size()) { b = i; continue; }
    if (meets(i, b) == 1 && meets(i, a) == 0) {
      c = i;
      for (int p : tris[b]) for (int q : tris[c]) if (p == q) shared = p;
      break;
    }
  }
  if (c == tris.size()) {
    error = "no three triangles for the first rows";
    return false;
  }
  auto rotateTo = [](Triangle t, int first) {
    while (t[0] != first) t = {t[1], t[2], t[0]};
    return t;
  };
  // (18, 17, 23) and (27, 17, 16): the shared corner is the second of each.
  const Triangle tb = rotateTo(tris[b], shared), tc = rotateTo(tris[c], shared);
  const Triangle ta = tris[a];
  const std::pair<int, int> kFirst[] = {{ta[0], 2}, {ta[1], 5}, {ta[2], 3}, {tb[0], 17}, {tb[1], 23}, {tb[2], 18},
                                        {tc[1], 16}, {tc[2], 27}};
  for (auto [point, vertex] : kFirst) vertexOf[point] = vertex, taken.insert(vertex);

  int next = 0;
  for (int j = 0; j < 612; ++j) {
    if (vertexOf.count(j)) continue;
    while (taken.count(next)) ++next;
    vertexOf[j] = next;
    taken.insert(next);
  }
  for (int j = 0; j < 612; ++j) out.vertexOf[j] = vertexOf[j];

  out.uvs.assign(1224, 0);
  for (int j = 0; j < 612; ++j) {
    out.uvs[2 * out.vertexOf[j]] = out.pointUV[j].x;
    out.uvs[2 * out.vertexOf[j] + 1] = out.pointUV[j].y;
  }
  std::vector<Triangle> renamed;
  for (size_t i = 0; i < tris.size(); ++i) {
    if (i == a || i == b || i == c) continue;
    Triangle t{out.vertexOf[tris[i][0]], out.vertexOf[tris[i][1]], out.vertexOf[tris[i][2]]};
    const int lowest = std::min({t[0], t[1], t[2]});
    renamed.push_back(rotateTo(t, lowest));
  }
  std::sort(renamed.begin(), renamed.end());
  renamed.insert(renamed.begin(), {Triangle{2, 5, 3}, Triangle{18, 17, 23}, Triangle{27, 17, 16}});
  out.triangles.clear();
  for (const Triangle& t : renamed) out.triangles.insert(out.triangles.end(), t.begin(), t.end());
  return true;
}

}  // namespace

Vector2 FaceMeshTables::ToUV(Vector2 p) const {
  return {kMinU + (p.x - low.x) * scale.x, kMinV + (p.y - low.y) * scale.y};
}

Vector2 FaceMeshTables::FromUV(Vector2 uv) const {
  return {low.x + (uv.x - kMinU) / scale.x, low.y + (uv.y - kMinV) / scale.y};
}

bool BuildFaceMesh(const Landmarks& canonical, FaceMeshTables& out, std::string& error) {
  VeskEditEngine::VeskFaceFeature feature;
  feature.OrgPoints.assign(canonical.begin(), canonical.end());
  if (!VeskEditEngine::CalExtendPoints(feature)) {
    error = "the canonical face gives non-finite extended points";
    return false;
  }
  out.extended = feature.ExtentionFaceMaskPoints1;
  const auto& E = out.extended;

  float minX = E[0].x, maxX = E[0].x, minY = E[0].y, maxY = E[0].y;
  for (const Vector2& p : E) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  out.low = Vector2(minX, minY);
  out.scale = Vector2((kMaxU - kMinU) / (maxX - minX), (kMaxV - kMinV) / (maxY - minY));
  out.pointUV.clear();
  std::vector<Point> uv;
  for (const Vector2& p : E) {
    out.pointUV.push_back(out.ToUV(p));
    uv.push_back({out.pointUV.back().x, out.pointUV.back().y});
  }

  // The outline: the outer ring without its reflex corners (where the forehead arc meets
  // the pushed-out contour), which then lie inside it.
  const std::vector<int> ring = OuterRing();
  out.boundary.clear();
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point& prev = uv[ring[(i + ring.size() - 1) % ring.size()]];
    const Point& next = uv[ring[(i + 1) % ring.size()]];
    if (Cross(prev, uv[ring[i]], next) > 0) out.boundary.push_back(ring[i]);
  }
  const std::set<int> outline(out.boundary.begin(), out.boundary.end());
  for (int j = 0; j < static_cast<int>(uv.size()); ++j)
    if (!outline.count(j) && !InsidePolygon(uv, out.boundary, uv[j])) {
      error = "extended point " + std::to_string(j) + " lies outside the face outline";
      return false;
    }

  std::vector<Segment> constraints;
  for (const auto& loop : FeatureLoops())
    for (size_t i = 0; i < loop.size(); ++i) constraints.emplace_back(loop[i], loop[(i + 1) % loop.size()]);
  std::vector<Triangle> tris = Triangulate(uv, constraints, out.boundary, error);
  if (tris.empty()) return false;

  // Clockwise in texture space, as the tables want them.
  for (Triangle& t : tris) std::swap(t[1], t[2]);
  std::vector<int> uses(uv.size(), 0);
  out.smallestAngle = 180;
  for (const Triangle& t : tris) {
    for (int v : t) ++uses[v];
    if (SignedArea(uv[t[0]], uv[t[1]], uv[t[2]]) >= 0) {
      error = "a triangle is not clockwise";
      return false;
    }
    out.smallestAngle = std::min(out.smallestAngle, SmallestAngle(uv[t[0]], uv[t[1]], uv[t[2]]));
  }
  for (size_t j = 0; j < uses.size(); ++j)
    if (uses[j] == 0) {
      error = "extended point " + std::to_string(j) + " is in no triangle";
      return false;
    }
  if (tris.size() != 1174) {
    error = "the face mesh has " + std::to_string(tris.size()) + " triangles (outline of " +
            std::to_string(out.boundary.size()) + " points), not 1174";
    return false;
  }
  return NumberVertices(tris, out, error);
}

}  // namespace facemesh
