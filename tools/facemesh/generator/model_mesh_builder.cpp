/*
 * Turns the canonical face's landmarks into the deformation mesh tables. The landmarks are
 * extended and ringed by eight outer points, then one shift and scale places the face in the unit
 * square. Control points and mesh vertices are numbered differently, so vertexOf converts the
 * feature loops and the outline before they go to Triangulate. The triangles are then checked for
 * winding, unused vertices and count; a failed check returns false with the reason in error,
 * leaving out partly filled.
 */
#include "generator/model_mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "face_model/id_photo_common.h"
#include "face_model/model_mesh_layout.h"
#include "generator/triangulation.h"

namespace facemesh {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoCommon;

// The eight circle points: control point, direction in (d, n) terms, canonical coordinate.
struct CirclePoint {
  int index;
  // Multiples of d and n, each -1, 0 or 1. The coordinate follows as u = (alongD + 1) / 2 and v =
  // (alongN + 1) / 2, so (-1, 1) gives (0, 1).
  float alongD, alongN;
  float u, v;
};
constexpr CirclePoint kCircle[] = {{104, -1, 1, 0, 1},    {105, 1, 1, 1, 1},      {277, 1, -1, 1, 0},
                                   {278, -1, -1, 0, 0},   {279, 0, 1, 0.5f, 1},   {280, 1, 0, 1, 0.5f},
                                   {281, 0, -1, 0.5f, 0}, {282, -1, 0, 0, 0.5f}};

// Closed contours kept as edges, as control points: each eye with the eye ring points on
// its contour, each brow with its midpoints, the outer and the inner lip.
std::vector<std::vector<int>> FeatureLoops() {
  // Order matters: neighbours in a loop, and its last and first point, become edges, so swapping
  // entries could make constraints cross.
  std::vector<std::vector<int>> loops = {
      {52, 199, 53, 200, 72, 201, 54, 202, 55, 206, 56, 205, 73, 204, 57, 203},
      {61, 215, 60, 216, 75, 217, 59, 218, 58, 226, 63, 225, 76, 224, 62, 223},
      {33, 227, 34, 228, 35, 229, 36, 230, 37, 67, 234, 66, 233, 65, 232, 64, 231},
      {42, 235, 41, 236, 40, 237, 39, 238, 38, 68, 242, 69, 241, 70, 240, 71, 239}};
  std::vector<int> outer, inner;
  for (int i = 84; i <= 95; ++i) outer.push_back(i);
  for (int i = 96; i <= 103; ++i) inner.push_back(i);
  loops.push_back(outer);
  loops.push_back(inner);
  return loops;
}

}  // namespace

bool BuildModelMesh(const Landmarks& canonical, ModelMeshTables& out, std::string& error) {
  const std::vector<Vector2> E =
      IDPhotoCommon::ExtendsFacePoints(canonical, Vector2(512, 512), 1, false);  // a copy
  const Vector2 d = E[77] - E[74];
  const Vector2 n(-d.y, d.x);
  const float faceAreaSize = std::max(Vector2::Distance(E[16], E[194]), Vector2::Distance(E[3], E[29]));
  const float radius = 2 * faceAreaSize;

  std::vector<Vector2>& C = out.controlPoints;
  C.assign(E.begin(), E.end());
  // Makes room for circle points 277 to 282; 104 and 105 overwrite entries that already exist.
  C.resize(283);
  const Vector2 centre = C[45];
  for (const CirclePoint& c : kCircle)
    C[c.index] = IDPhotoCommon::PointAtSegDirection(centre, centre + d * (0.1f * c.alongD) + n * (0.1f * c.alongN), radius);

  std::set<int> circle;
  for (const CirclePoint& c : kCircle) circle.insert(c.index);
  float extent = 0;
  // Skips 104 and 105, the circle points below 277, since their distance would otherwise set the
  // scale and shrink the face.
  for (int i = 0; i < 277; ++i)
    if (!circle.count(i)) extent = std::max({extent, std::fabs(C[i].x - centre.x), std::fabs(C[i].y - centre.y)});
  // The farthest offset along either axis lands 0.38 from the middle, so the face stays within
  // 0.12 to 0.88.
  const float scale = 0.5f * kModelFaceExtent / extent;
  std::vector<Vector2> uvOf(283);
  for (int i = 0; i < 283; ++i) uvOf[i] = Vector2(0.5f, 0.5f) + (C[i] - centre) * scale;
  for (const CirclePoint& c : kCircle) uvOf[c.index] = Vector2(c.u, c.v);

  const auto& mesht = VeskEditEngine::kModelMeshControlPoints;
  std::vector<int> vertexOf(283, -1);
  std::vector<Point> uv;
  out.vertexUV.clear();
  for (int k = 0; k < static_cast<int>(mesht.size()); ++k) {
    vertexOf[mesht[k]] = k;
    out.vertexUV.push_back(uvOf[mesht[k]]);
    uv.push_back({uvOf[mesht[k]].x, uvOf[mesht[k]].y});
  }
  // Counter-clockwise from the corner (0, 0).
  const std::vector<int> boundary = {vertexOf[278], vertexOf[281], vertexOf[277], vertexOf[280],
                                     vertexOf[105], vertexOf[279], vertexOf[104], vertexOf[282]};
  std::vector<Segment> constraints;
  for (const auto& loop : FeatureLoops())
    for (size_t i = 0; i < loop.size(); ++i)
      constraints.emplace_back(vertexOf[loop[i]], vertexOf[loop[(i + 1) % loop.size()]]);
  std::vector<Triangle> tris = Triangulate(uv, constraints, boundary, error);
  if (tris.empty()) return false;

  std::vector<int> uses(uv.size(), 0);
  out.smallestAngle = 180;
  out.triangles.clear();
  std::sort(tris.begin(), tris.end());
  for (Triangle t : tris) {
    std::swap(t[1], t[2]);  // clockwise
    for (int v : t) ++uses[v];
    // Measured on the exact coordinates, not the slightly shifted ones Triangulate works on, so a
    // triangle that is flat without the shift is rejected.
    if (SignedArea(uv[t[0]], uv[t[1]], uv[t[2]]) >= 0) {
      error = "a model mesh triangle is not clockwise";
      return false;
    }
    out.smallestAngle = std::min(out.smallestAngle, SmallestAngle(uv[t[0]], uv[t[1]], uv[t[2]]));
    out.triangles.insert(out.triangles.end(), t.begin(), t.end());
  }
  for (size_t k = 0; k < uses.size(); ++k)
    if (uses[k] == 0) {
      error = "model mesh vertex " + std::to_string(k) + " is in no triangle";
      return false;
    }
  // With n vertices, b of them on the outline, a full triangulation has 2n - 2 - b triangles: 2 *
  // 281 - 2 - 8 = 552.
  if (tris.size() != VeskEditEngine::kModelMeshTriangleCount) {
    error = "the model mesh has " + std::to_string(tris.size()) + " triangles, not 552";
    return false;
  }
  out.uvs.clear();
  for (const Vector2& p : out.vertexUV) out.uvs.insert(out.uvs.end(), {p.x, p.y});
  return true;
}

}  // namespace facemesh
