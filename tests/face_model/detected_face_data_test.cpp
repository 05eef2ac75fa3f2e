/*
 * Checks how DetectedFaceData turns a host's flat landmark array into face records and meshes, and
 * how it treats counts and landmarks it cannot use. Most tests start from the two-face sample,
 * change one thing in it and run it through Detect, which returns both output lists. Further tests
 * cover UpdateMesh, which places extended points in a mesh, the built-in sample itself, and what a
 * face record keeps when it is cleared.
 */
#include "face_model/detected_face_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "face_fixtures.h"
#include "face_model/default_face_data.h"
#include "face_model/eye_mouth_state.h"
#include "face_model/test_data.h"
#include "support/log_capture.h"

namespace {

using VeskEditEngine::FaceMeshData;
using VeskEditEngine::NativeFacesData;
using VeskEditEngine::VeskFaceFeature;
using vesk::Vector2;

// The editor sample's two faces (the portrait and its mirror image) as a detection.
NativeFacesData TwoFaces() {
  // The sample reports one face but carries 424 floats, two blocks of 212, so raising faceCount is
  // enough to get a second face. The items hold yaw, pitch, roll and id in that order; different
  // values per face show which item a record was filled from.
  NativeFacesData datas = VeskEditEngine::TestData(VeskEditEngine::PhotoName::模特图);
  datas.faceCount = 2;
  datas.face1 = {0.1f, 0.2f, 0.3f, 7};
  datas.face2 = {-0.1f, -0.2f, -0.3f, 9};
  return datas;
}

// Record i and mesh i belong to the same face. The mesh list can be longer than the record list,
// and its surplus entries are then empty.
struct Built {
  std::vector<VeskFaceFeature> faces;
  std::vector<FaceMeshData> meshes;
};

// Starts from empty lists. Tests of what survives an earlier detection call DetectedFaceData again
// on the lists returned here.
Built Detect(const NativeFacesData& datas, vesk::Vector2Int size = {512, 512}) {
  Built built;
  VeskEditEngine::DetectedFaceData(datas, size, built.faces, built.meshes);
  return built;
}

TEST(DetectedFaceData, BuildsOneRecordPerBlockOfLandmarks) {
  vesk::test::LogCapture log;
  const NativeFacesData datas = TwoFaces();
  const Built built = Detect(datas, {512, 256});
  ASSERT_EQ(built.faces.size(), 2u);
  ASSERT_EQ(built.meshes.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const VeskFaceFeature& f = built.faces[k];
    // Landmarks arrive as fractions of the picture and become pixels from its centre: x = 0.75 on
    // a width of 512 gives 128, y = 0.75 on a height of 256 gives 64. The unequal sides would
    // expose swapped axes. Landmarks 101 to 103 are not sampled, because the build moves them.
    for (int j : {0, 16, 32, 52, 74, 97, 100, 105})
      EXPECT_EQ(f.OrgPoints[j], Vector2((datas.points[212 * k + 2 * j] - 0.5f) * 512,
                                        (datas.points[212 * k + 2 * j + 1] - 0.5f) * 256))
          << "face " << k << " landmark " << j;
    EXPECT_TRUE(f.isValid);
    EXPECT_EQ(f.ExtentionFaceMaskPoints1.size(), 612u);
    // Comparing addresses shows that both names reach the same vector, not two equal ones.
    EXPECT_EQ(&f.SmoothPoints(), &f.OrgPoints);
    EXPECT_FLOAT_EQ(f.HeadWidthRatio, Vector2::Distance(f.OrgPoints[0], f.OrgPoints[32]));
    EXPECT_EQ(f.EyeOpenFactor, VeskEditEngine::ComputeEyeOpenFactor(f.OrgPoints));
  }
  EXPECT_EQ(built.faces[0].faceId, "7");
  EXPECT_EQ(built.faces[1].faceId, "9");
  EXPECT_EQ(built.faces[1].FaceState.headYaw, -0.1f);
  EXPECT_EQ(built.faces[1].FaceState.headPitch, -0.2f);
  EXPECT_EQ(built.faces[1].FaceState.headRoll, -0.3f);
  EXPECT_EQ(log.count("人脸mesh构建完成：0"), 1u);
  EXPECT_EQ(log.count("人脸mesh构建完成：1"), 1u);
}

TEST(DetectedFaceData, MeshVerticesSitAtTheExtendedPoints) {
  const Built built = Detect(TwoFaces());
  for (size_t k = 0; k < 2; ++k) {
    const auto& E = built.faces[k].ExtentionFaceMaskPoints1;
    const FaceMeshData& mesh = built.meshes[k];
    ASSERT_EQ(mesh.vertices.size(), 612u);
    // Extended points are not stored in mesh order: point j goes to vertex defaultVertexs[j], with
    // z = 0.
    for (size_t j = 0; j < E.size(); ++j)
      ASSERT_EQ(mesh.vertices[VeskEditEngine::DefaultFaceData::defaultVertexs[j]], vesk::Vector3(E[j].x, E[j].y, 0));
    EXPECT_EQ(mesh.uvs.size(), 612u);
    EXPECT_EQ(mesh.triangles.data(), VeskEditEngine::DefaultFaceData::triangles.data()) << "shared, not copied";
  }
}

TEST(DetectedFaceData, PullsTheLowerInnerLipTowardsTheUpperFirst) {
  NativeFacesData datas = TwoFaces();
  datas.faceCount = 1;
  // Inner lips 10 units apart at the centre (98 above 102) on a 100 x 100 picture.
  const std::vector<float> sent = datas.points;
  // Landmark 102 goes straight below 98 by 0.1 of the height, which is 10 pixels here. Pulling it
  // up by 12 % of that gap leaves 8.8.
  datas.points[2 * 102] = datas.points[2 * 98];
  datas.points[2 * 102 + 1] = datas.points[2 * 98 + 1] - 0.1f;
  const Built built = Detect(datas, {100, 100});
  ASSERT_EQ(built.faces.size(), 1u);
  const auto& L = built.faces[0].OrgPoints;
  EXPECT_NEAR(Vector2::Distance(L[98], L[102]), 8.8f, 1e-4);
  // The other two move 12 % of their own gap.
  auto host = [&](int j) { return Vector2((sent[2 * j] - 0.5f) * 100, (sent[2 * j + 1] - 0.5f) * 100); };
  // Each pair is a lower landmark and the upper one it moves towards. The factor is negative
  // because the difference points from upper to lower, away from the target.
  for (auto [lower, upper] : {std::pair{101, 99}, {103, 97}}) {
    const Vector2 want = host(lower) + (host(lower) - host(upper)) * -0.12f;
    EXPECT_NEAR(L[lower].x, want.x, 1e-4);
    EXPECT_NEAR(L[lower].y, want.y, 1e-4);
  }
}

TEST(DetectedFaceData, HeadWidthIsInPixelsOfTheWorkingImage) {
  const float full = Detect(TwoFaces(), {1024, 1024}).faces[0].HeadWidthRatio;
  const float half = Detect(TwoFaces(), {512, 512}).faces[0].HeadWidthRatio;
  EXPECT_NEAR(half * 2, full, 1e-3);
  // Without a lower bound, a width of zero at both sizes would pass the ratio check above.
  EXPECT_GT(half, 50.0f);
}

// An empty result clears the records but leaves the meshes of the previous detection in place, so
// callers must go by the record list to know whether there is a face.
TEST(DetectedFaceData, NoFaceKeepsTheMeshesAndEmptiesTheList) {
  vesk::test::LogCapture log;
  Built built = Detect(TwoFaces());
  NativeFacesData none = TwoFaces();
  none.faceCount = 0;
  VeskEditEngine::DetectedFaceData(none, {512, 512}, built.faces, built.meshes);
  EXPECT_TRUE(built.faces.empty());
  EXPECT_EQ(built.meshes.size(), 2u);
  EXPECT_FALSE(built.meshes[0].empty());
  EXPECT_TRUE(log.contains("编辑人脸数量为空"));

  // A count below zero or above the limit is treated as corrupt input and ends in the same state
  // as no face, with a different log message.
  for (int count : {-1, VeskEditEngine::kMaxReportedFaces + 1}) {
    Built again = Detect(TwoFaces());
    NativeFacesData bad = TwoFaces();
    bad.faceCount = count;
    VeskEditEngine::DetectedFaceData(bad, {512, 512}, again.faces, again.meshes);
    EXPECT_TRUE(again.faces.empty()) << count;
    EXPECT_EQ(again.meshes.size(), 2u) << count;
    EXPECT_TRUE(log.contains("faces; refused as corrupt")) << count;
  }
}

TEST(DetectedFaceData, BuildsAtMostSixFacesButAMeshPerReportedFace) {
  NativeFacesData datas = TwoFaces();
  datas.faceCount = 8;
  for (int k = 2; k < 8; ++k) datas.points.insert(datas.points.end(), datas.points.begin(), datas.points.begin() + 212);
  // Only the sixth item gets an id, so record 5 must read face6, while record 3 shows the default
  // id of an item nobody filled.
  datas.face6.faceID = 66;
  const Built built = Detect(datas);
  ASSERT_EQ(built.faces.size(), 6u);
  EXPECT_EQ(built.faces[5].faceId, "66");
  EXPECT_EQ(built.faces[3].faceId, "0") << "faces 4 to 6 have what the host left: zero";
  ASSERT_EQ(built.meshes.size(), 8u);
  // Meshes 6 and 7 exist, since the mesh list follows the reported count, but nothing is built
  // into them.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(built.meshes[k].empty(), k >= 6) << k;
}

TEST(DetectedFaceData, SkipsFacesWithoutFullOrFiniteLandmarksKeepingRecordsAndMeshesTogether) {
  vesk::test::LogCapture log;
  // Three faces reported: the first is degenerate (every landmark in one place), the
  // second is good, the third has only half its floats.
  NativeFacesData datas = TwoFaces();
  datas.faceCount = 3;
  datas.face3.faceID = 3;
  // A fraction of 0.5 is the picture's centre, so all 106 landmarks of this face land on the
  // origin.
  std::vector<float> points(212, 0.5f);
  points.insert(points.end(), datas.points.begin() + 212, datas.points.end());
  points.insert(points.end(), datas.points.begin(), datas.points.begin() + 106);
  // The array now holds 212 + 212 + 106 = 530 floats, where three faces need 636.
  datas.points = points;
  const Built built = Detect(datas);
  ASSERT_EQ(built.faces.size(), 1u);
  EXPECT_EQ(built.faces[0].faceId, "9");
  ASSERT_EQ(built.meshes.size(), 3u);
  EXPECT_FALSE(built.meshes[0].empty()) << "mesh 0 belongs to record 0, the good face";
  // Extended point 579 is a copy of landmark 16, so this vertex tells which face filled mesh 0. If
  // skipped faces kept their slot, the good face would be in mesh 1 and record 0 would be drawn
  // with the wrong mesh.
  EXPECT_EQ(built.meshes[0].vertices[VeskEditEngine::DefaultFaceData::defaultVertexs[579]],
            vesk::Vector3(built.faces[0].OrgPoints[16]));
  EXPECT_TRUE(built.meshes[1].empty());
  EXPECT_TRUE(built.meshes[2].empty());
  EXPECT_TRUE(log.contains("Face 0 (id 7) is degenerate"));
  EXPECT_TRUE(log.contains("Face 2 has no landmarks: 530 floats for 3 faces"));
  for (const auto& mesh : built.meshes)
    for (const auto& v : mesh.vertices) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));

  NativeFacesData withNaN = TwoFaces();
  withNaN.faceCount = 1;
  // Float 40 is the x of landmark 20; one value that is not finite is enough to drop the whole
  // face.
  withNaN.points[40] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Detect(withNaN).faces.empty());
}

TEST(UpdateMesh, LeavesVerticesWithoutAPointAtTheOrigin) {
  vesk::test::LogCapture log;
  std::vector<FaceMeshData> meshes(1);
  const std::vector<Vector2> points(10, Vector2(5, 6));
  // The mesh starts empty and still gets all 612 vertices, although only ten points are given.
  VeskEditEngine::UpdateMesh(meshes, 0, points);
  ASSERT_EQ(meshes[0].vertices.size(), 612u);
  int placed = 0;
  for (const auto& v : meshes[0].vertices) placed += v == vesk::Vector3(5, 6, 0);
  EXPECT_EQ(placed, 10);
  EXPECT_EQ(meshes[0].vertices[VeskEditEngine::DefaultFaceData::defaultVertexs[10]], vesk::Vector3());
  // An index past the end of the list is logged; the list is not grown to fit it.
  VeskEditEngine::UpdateMesh(meshes, 1, points);
  EXPECT_TRUE(log.contains("Face mesh 1 does not exist"));
}

TEST(TestData, IsOneFaceWithThePoseOfTheChosenSample) {
  const NativeFacesData datas = VeskEditEngine::TestData(VeskEditEngine::PhotoName::证件照女);
  EXPECT_EQ(datas.faceCount, 1);
  EXPECT_EQ(datas.temperature, 0);
  EXPECT_EQ(datas.points.size(), 424u);
  // This sample uses pose row 3 and id 4, one more than the row.
  const auto& pose = VeskEditEngine::kEditorPoseSamples[3];
  EXPECT_EQ(datas.face1, (VeskEditEngine::NativeFaceDataItem{pose[0], pose[1], pose[2], 4}));
  EXPECT_EQ(datas.face2, datas.face1);
  EXPECT_EQ(datas.face3, VeskEditEngine::NativeFaceDataItem{});
  EXPECT_EQ(datas.face6, VeskEditEngine::NativeFaceDataItem{});
  // A value outside the samples gives a default item instead of reading past the pose table.
  EXPECT_EQ(VeskEditEngine::TestData(static_cast<VeskEditEngine::PhotoName>(9)).face1,
            VeskEditEngine::NativeFaceDataItem{});
  // Real, usable landmarks: the sample builds a face.
  EXPECT_EQ(Detect(datas).faces.size(), 1u);
}

// Confidence 0.8 is valid and 0.75 is not. It is raised to 0.9 again before ClearAll, so that the
// later false comes from clearing and not from the earlier low value.
TEST(VeskFaceFeature, ClearAllKeepsTheExtendedPointsAndConfidenceSetsValidity) {
  VeskFaceFeature f = Detect(TwoFaces()).faces[0];
  f.SetConfidence(0.8f);
  EXPECT_TRUE(f.isValid);
  f.SetConfidence(0.75f);
  EXPECT_FALSE(f.isValid);
  f.SetConfidence(0.9f);
  const Vector2 eyes = f.EyeOpenFactor;
  f.ClearAll();
  EXPECT_EQ(f.confidence(), 0);
  EXPECT_FALSE(f.isValid);
  EXPECT_EQ(f.faceId, "0");
  EXPECT_TRUE(f.OrgPoints.empty());
  EXPECT_TRUE(f.SmoothPoints().empty());
  EXPECT_EQ(f.FaceState, VeskEditEngine::VeskFaceState{});
  EXPECT_TRUE(f.FaceAction.IsLeftEyeOpen);
  // From here on the checks are for what clearing leaves alone: extended points, eye factor and
  // head width still describe the last face.
  EXPECT_EQ(f.ExtentionFaceMaskPoints1.size(), 612u);
  EXPECT_EQ(f.EyeOpenFactor, eyes);
  EXPECT_GT(f.HeadWidthRatio, 0);
}

}  // namespace
