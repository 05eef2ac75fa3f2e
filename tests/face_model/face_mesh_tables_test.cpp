/*
 * Checks the fixed tables of the face mesh: the order of its 612 vertices, their texture
 * coordinates and the triangle list. Extended points and mesh vertices are numbered differently,
 * and defaultVertexs translates a point's number into a vertex's, so comparisons between a point
 * and the layout go through that table. The layout is rebuilt from the canonical face, and the
 * triangles are tested for a gapless, fold-free tiling both in the layout and on real faces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "face_fixtures.h"
#include "face_model/default_face_data.h"
#include "face_model/face_mesh_data.h"
#include "mesh_checks.h"
#include "mesh_raster.h"

namespace {

using VeskEditEngine::DefaultFaceData;
using vesk::Vector2;

// The same limits are written out in the fixtures' CanonicalToUV, so a change of the layout's span
// has to be made in both places.
constexpr float kMinU = 0.2380f, kMaxU = 0.7464f, kMinV = 0.2848f, kMaxV = 0.7817f;

// Looks up a point's texture coordinate by way of its vertex: point 0 is vertex 303, whose u and v
// are elements 606 and 607 of the flat list.
Vector2 UVOfPoint(int j) {
  const int v = DefaultFaceData::defaultVertexs[j];
  return {DefaultFaceData::uvs[2 * v], DefaultFaceData::uvs[2 * v + 1]};
}

TEST(FaceMeshTables, VertexOrderIsAPermutationKeepingTheKnownRows) {
  std::vector<int> sorted(DefaultFaceData::defaultVertexs.begin(), DefaultFaceData::defaultVertexs.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(612);
  std::iota(all.begin(), all.end(), 0);
  // Equality with 0 to 611 rules out a missing, repeated or out-of-range vertex in one comparison.
  EXPECT_EQ(sorted, all);
  // (extended point, vertex, texture coordinate as the layout is known to put it).
  struct Row {
    int point, vertex;
    float u, v;
  };
  const Row rows[] = {{0, 303, 0.4932f, 0.7817f}, {16, 296, 0.2651f, 0.6277f}, {1, 237, 0.7172f, 0.6270f},
                      {40, 159, 0.5037f, 0.2848f}, {558, 605, 0.5016f, 0.4981f}, {579, 160, 0.5037f, 0.3035f}};
  for (const Row& row : rows) {
    EXPECT_EQ(DefaultFaceData::defaultVertexs[row.point], row.vertex) << "point " << row.point;
    // Near, not equal: the rows were measured on another, slightly lopsided face (with a
    // lower nose); the canonical face is symmetric and has its own proportions.
    EXPECT_NEAR(UVOfPoint(row.point).x, row.u, 0.015) << "point " << row.point;
    EXPECT_NEAR(UVOfPoint(row.point).y, row.v, 0.04) << "point " << row.point;
  }
}

TEST(FaceMeshTables, LayoutSpansTheTextureRangeUpright) {
  float minU = 1, maxU = 0, minV = 1, maxV = 0;
  for (Vector2 uv : VeskEditEngine::FaceMeshUVs())
    minU = std::min(minU, uv.x), maxU = std::max(maxU, uv.x), minV = std::min(minV, uv.y), maxV = std::max(maxV, uv.y);
  EXPECT_FLOAT_EQ(minU, kMinU);
  EXPECT_FLOAT_EQ(maxU, kMaxU);
  EXPECT_FLOAT_EQ(minV, kMinV);
  EXPECT_FLOAT_EQ(maxV, kMaxV);
  EXPECT_FLOAT_EQ(UVOfPoint(0).y, kMaxV) << "the forehead top is highest";
  EXPECT_FLOAT_EQ(UVOfPoint(40).y, kMinV) << "the pushed-out chin is lowest";
  EXPECT_LT(UVOfPoint(563).x, UVOfPoint(594).x) << "landmark 0's side at low u";
  EXPECT_GT(UVOfPoint(595).y, UVOfPoint(603).y) << "the nose bridge above the nose";
  EXPECT_EQ(VeskEditEngine::FaceMeshUVs().size(), 612u);
  EXPECT_EQ(VeskEditEngine::FaceMeshUVs()[303], Vector2(DefaultFaceData::uvs[606], DefaultFaceData::uvs[607]));
}

// The layout is the extended points of the canonical face, each axis scaled onto its span.
TEST(FaceMeshTables, LayoutIsTheCanonicalFacesExtendedPoints) {
  const auto E = face_test::Extended(face_test::CanonicalLandmarks());
  float minX = E[0].x, maxX = E[0].x, minY = E[0].y, maxY = E[0].y;
  for (Vector2 p : E) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  for (int j = 0; j < 612; ++j) {
    const Vector2 want(kMinU + (E[j].x - minX) / (maxX - minX) * (kMaxU - kMinU),
                       kMinV + (E[j].y - minY) / (maxY - minY) * (kMaxV - kMinV));
    ASSERT_NEAR(UVOfPoint(j).x, want.x, 2e-5) << "point " << j;
    ASSERT_NEAR(UVOfPoint(j).y, want.y, 2e-5) << "point " << j;
  }
  // Review: the mesh over the canonical face, three times the portrait's scale.
  std::vector<vesk::Vector3> vertices(612);
  // Triangles index vertices, not points, so each point has to be stored at its vertex number; in
  // point order the edges would join unrelated places.
  for (int j = 0; j < 612; ++j) vertices[DefaultFaceData::defaultVertexs[j]] = vesk::Vector3(E[j] * 3.0f + Vector2(0, 30));
  vesk::Image picture = face_test::BlankImage(512, 512, 40);
  const uint8_t kEdge[4] = {120, 220, 255, 255};
  face_test::DrawMeshEdges(picture, vertices, VeskEditEngine::FaceMeshTriangles(), kEdge);
  face_test::WriteReviewImage("face_mesh_on_canonical_face.png", picture);
}

TEST(FaceMeshTables, TrianglesTileTheFaceClockwise) {
  const auto uvs = VeskEditEngine::FaceMeshUVs();
  const auto triangles = VeskEditEngine::FaceMeshTriangles();
  // Three indices per triangle: 3 * 1174 = 3522. The assertion also guards the reading of the
  // first nine indices below.
  ASSERT_EQ(triangles.size(), 3522u);
  const face_test::MeshShape shape = face_test::InspectMesh(uvs, triangles);
  EXPECT_TRUE(shape.valid);
  EXPECT_TRUE(shape.manifold);
  EXPECT_EQ(shape.clockwise, 1174);
  EXPECT_EQ(shape.unusedVertices, 0);
  EXPECT_EQ(shape.outlineLoops, 1) << "one piece, no holes";
  // The counts fit together: a single piece without holes, with 612 vertices of which 48 lie on
  // the outline, has 2 * 612 - 48 - 2 = 1174 triangles.
  EXPECT_EQ(shape.outlineVertices, 48);
  // Overlapping triangles would count their shared area twice, and the sum would exceed the area
  // inside the outline.
  EXPECT_NEAR(shape.area, shape.outlineArea, 1e-9) << "no triangle overlaps another";
  EXPECT_GT(shape.smallestAngle, 3.0) << "no slivers";
  const std::vector<int> first(triangles.begin(), triangles.begin() + 9);
  // Pins the order of the list itself, which the shape checks would not notice changing.
  EXPECT_EQ(first, (std::vector<int>{2, 5, 3, 18, 17, 23, 27, 17, 16}));
}

// Laid over real faces, no triangle turns over: whatever is drawn in the layout keeps its
// shape on the face.
TEST(FaceMeshTables, RealFacesFoldNoTriangle) {
  std::vector<face_test::Points> faces = {face_test::PortraitLandmarks(0), face_test::PortraitLandmarks(1)};
  // Turned copies show that the extended points do not rely on an upright face: one turns
  // counterclockwise about the origin, the other clockwise about an off-centre point.
  faces.push_back(face_test::Turned(faces[0], {0, 0}, 25));
  faces.push_back(face_test::Turned(faces[1], {10, 40}, -40));
  for (size_t k = 0; k < faces.size(); ++k) {
    std::vector<VeskEditEngine::FaceMeshData> meshes(1);
    VeskEditEngine::UpdateMesh(meshes, 0, face_test::Extended(faces[k]));
    std::vector<Vector2> positions;
    for (const auto& v : meshes[0].vertices) positions.push_back(v.xy());
    const face_test::MeshShape shape = face_test::InspectMesh(positions, meshes[0].triangles);
    EXPECT_EQ(shape.clockwise, 1174) << "face " << k;
    // The tolerance is relative because these areas are in square pixels, while the layout's area
    // is below 1 and can use a fixed 1e-9.
    EXPECT_NEAR(shape.area, shape.outlineArea, 1e-6 * shape.area) << "face " << k;
  }
}

}  // namespace
