/*
 * Checks the constant tables of the model mesh against each other and against geometry rebuilt
 * from face landmarks. Three tables are tied together: a vertex number selects a texture
 * coordinate and a control point index, and triangles refer to vertex numbers. The tests first
 * establish which control points are used, then compare the layout with the canonical face, and
 * finally inspect the triangulation both in texture space and placed over faces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "face_fixtures.h"
#include "face_model/default_face_data.h"
#include "face_model/id_photo_common.h"
#include "face_model/model_mesh_layout.h"
#include "mesh_checks.h"

namespace {

using VeskEditEngine::DefaultFaceData;
using VeskEditEngine::kModelMeshControlPoints;
using VeskEditEngine::IDPhoto::IDPhotoCommon;
using vesk::Vector2;

// The table is flat, u then v, so vertex k sits at entries 2k and 2k + 1.
std::vector<Vector2> ModelUVs() {
  std::vector<Vector2> uvs;
  for (int k = 0; k < 281; ++k) uvs.emplace_back(DefaultFaceData::model_mesh_uvs[2 * k], DefaultFaceData::model_mesh_uvs[2 * k + 1]);
  return uvs;
}

// The reshaping stage's control points for a face in canvas pixel space of a W x H
// picture: the 277 reshaping points, 104 and 105 replaced and six more added, all eight on
// a circle of twice the face's size around point 45.
std::vector<Vector2> ControlPoints(const face_test::Points& face, float W, float H) {
  std::vector<Vector2> normalised;
  // Canvas coordinates have their origin at the centre with y up; these run 0..1 with y down. A
  // point at y = H / 2 becomes 0.
  for (Vector2 p : face) normalised.emplace_back(p.x / W + 0.5f, 1 - (p.y / H + 0.5f));
  std::vector<Vector2> C = IDPhotoCommon::ExtendsFacePoints(normalised, {W, H}, 0, true);
  // n is d turned by a quarter and equally long, so sums and differences of the two give the
  // diagonals and the eight directions are 45 degrees apart.
  const Vector2 d = C[77] - C[74], n(-d.y, d.x);
  const float radius = 2 * std::max(Vector2::Distance(C[16], C[194]), Vector2::Distance(C[3], C[29]));
  // Makes room for indices 277 to 282, which the loop below fills along with 104 and 105.
  C.resize(283);
  const Vector2 centre = C[45];
  const std::pair<int, Vector2> circle[] = {{104, n - d}, {105, d + n}, {277, d - n}, {278, -d - n},
                                            {279, n},     {280, d},     {281, -n},    {282, -d}};
  for (auto [index, direction] : circle)
    C[index] = IDPhotoCommon::PointAtSegDirection(centre, centre + direction * 0.1f, radius);
  return C;
}

// Indices 0 to 282 are 283 values; without 155 and 156 that leaves 281. The distinct count
// together with both ends therefore proves that no other index is absent.
TEST(ModelMeshTables, EveryControlPointButTheCheeksHasOneVertex) {
  std::set<int> used(kModelMeshControlPoints.begin(), kModelMeshControlPoints.end());
  EXPECT_EQ(used.size(), 281u);
  EXPECT_FALSE(used.count(155));
  EXPECT_FALSE(used.count(156));
  EXPECT_EQ(*used.begin(), 0);
  EXPECT_EQ(*used.rbegin(), 282);
}

TEST(ModelMeshTables, LayoutFillsTheUnitSquareWithTheCornersFirst) {
  const std::vector<Vector2> uvs = ModelUVs();
  EXPECT_EQ(uvs[0], Vector2(0, 1));
  EXPECT_EQ(uvs[1], Vector2(1, 0));
  EXPECT_EQ(uvs[2], Vector2(1, 1));
  EXPECT_EQ(uvs[3], Vector2(0, 0));
  for (Vector2 uv : uvs) {
    EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << ", " << uv.y;
  }
  // The face itself is one upright similarity of the canonical face's points.
  const std::vector<Vector2> C = ControlPoints(face_test::CanonicalLandmarks(), 512, 512);
  const std::set<int> circle = {104, 105, 277, 278, 279, 280, 281, 282};
  const int far = 16;  // the chin: a point well away from the centre fixes the scale
  // Searches the table backwards from control point to vertex number. It relies on 16 being
  // present, which the previous test establishes.
  const int farVertex = static_cast<int>(std::find(kModelMeshControlPoints.begin(), kModelMeshControlPoints.end(), far) -
                                         kModelMeshControlPoints.begin());
  // One scale is taken from a single point's height and then applied to both axes of the others,
  // so a stretched, turned or mirrored layout fails the comparison.
  const float scale = (uvs[farVertex].y - 0.5f) / (C[far].y - C[45].y);
  EXPECT_GT(scale, 0.0f);
  for (int k = 0; k < 281; ++k) {
    const int c = kModelMeshControlPoints[k];
    // The circle points do not follow the face's scale in the layout, so they are left out.
    if (circle.count(c)) continue;
    const Vector2 want = Vector2(0.5f, 0.5f) + (C[c] - C[45]) * scale;
    EXPECT_NEAR(uvs[k].x, want.x, 1e-4) << "control point " << c;
    EXPECT_NEAR(uvs[k].y, want.y, 1e-4) << "control point " << c;
  }
}

TEST(ModelMeshTables, TrianglesTileTheSquareClockwise) {
  const std::vector<Vector2> uvs = ModelUVs();
  const face_test::MeshShape shape = face_test::InspectMesh(uvs, DefaultFaceData::model_mesh_triangles);
  EXPECT_TRUE(shape.valid);
  EXPECT_TRUE(shape.manifold);
  // A triangulated disc with V vertices, B of them on the outline, has 2V - B - 2 triangles: 562 -
  // 8 - 2 = 552. The count thus agrees with the 281 vertices and the 8 outline vertices checked
  // here.
  EXPECT_EQ(shape.clockwise, 552);
  EXPECT_EQ(shape.unusedVertices, 0);
  EXPECT_EQ(shape.outlineLoops, 1);
  EXPECT_EQ(shape.outlineVertices, 8) << "corners and edge midpoints";
  // Area 1 alone could hide an overlap offset by a gap. Together with one outline that also
  // encloses 1 and uniform winding, it shows the square is covered once.
  EXPECT_NEAR(shape.area, 1.0, 1e-9);
  EXPECT_NEAR(shape.outlineArea, 1.0, 1e-9);
  EXPECT_GT(shape.smallestAngle, 3.0);
}

// Placed where the reshaping stage puts it, over the canonical face and real faces, the
// undistorted mesh folds nowhere.
TEST(ModelMeshTables, PlacedOverFacesFoldsNoTriangle) {
  std::vector<std::pair<face_test::Points, float>> faces = {
      {face_test::CanonicalLandmarks(), 512}, {face_test::PortraitLandmarks(0), 512}, {face_test::PortraitLandmarks(1), 512},
      {face_test::Turned(face_test::PortraitLandmarks(0), {0, 0}, 30), 512}};
  for (size_t f = 0; f < faces.size(); ++f) {
    const std::vector<Vector2> C = ControlPoints(faces[f].first, faces[f].second, faces[f].second);
    std::vector<Vector2> positions;
    // Positions must be in vertex order, not control point order, because the triangles index
    // vertices.
    for (int c : kModelMeshControlPoints) positions.push_back(C[c]);
    const face_test::MeshShape shape = face_test::InspectMesh(positions, DefaultFaceData::model_mesh_triangles);
    EXPECT_EQ(shape.clockwise, 552) << "face " << f;
    // A folded triangle adds its absolute area while the outline encloses no more, so the two sums
    // drift apart. The tolerance is relative because areas here are in square pixels.
    EXPECT_NEAR(shape.area, shape.outlineArea, 1e-6 * shape.area) << "face " << f;
  }
}

}  // namespace
