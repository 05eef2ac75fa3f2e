// The point table grammar and what one face's warp component is built from.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

#include "algorithms/parse_error.h"
#include "face_model/id_photo_common.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"
#include "reshape_fixtures.h"
#include "reshaping/deformation_child_component.h"
#include "reshaping/reshape_budget.h"
#include "reshaping/id_photo_deformation.h"
#include "support/gl_test_context.h"

namespace {

using namespace VeskEditEngine::IDPhoto;
using vesk::Vector2;
using vesk::Vector4;

TEST(ReshapePointTable, Grammar) {
  struct Row {
    const char* text;
    size_t keys;
    size_t points;  // in key "k"
  } rows[] = {
      {"k#1,0.5,0,0,1", 1, 1},
      {"k#1,0.5,0,0,1|2,0,0.25,1,0|", 1, 2},
      {"::k#1,0,0,0,0::", 1, 1},
      {"k#1,0|2,0,0", 1, 1},            // fewer than three fields: skipped
      {"k#1,0,0", 1, 1},                // three fields: type and stretch 0
      {"k#", 0, 0},                     // empty points: the entry is skipped
      {"#1,0,0,0,0", 0, 0},             // empty key
      {"k#1,0,0#2,0,0", 0, 0},          // two "#"
      {"k#1,0,0:k#2,0,0|3,0,0", 1, 2},  // a later entry replaces an earlier one
      {"", 0, 0},
  };
  for (const Row& r : rows) {
    const FaceDeformationParaDict dict = IDPhotoDeformation::DecodeAdjustStr(r.text);
    EXPECT_EQ(dict.size(), r.keys) << r.text;
    // The rows that expect no key have no entry to look up, and at() would throw for them.
    if (r.keys) {
      EXPECT_EQ(dict.at("k").size(), r.points) << r.text;
    }
  }
  // Gives the fields different values, so a swapped pair would show. Both offsets are exact in
  // binary, which allows comparing them with EXPECT_EQ.
  const auto dict = IDPhotoDeformation::DecodeAdjustStr("k#46,0.5,-0.25,-1,1");
  const FaceDeformationPara& p = dict.at("k").at(0);
  EXPECT_EQ(p.PointIndex, 46);
  EXPECT_EQ(p.XOffset, 0.5f);
  EXPECT_EQ(p.YOffset, -0.25f);
  EXPECT_EQ(p.PointType, -1);
  EXPECT_EQ(p.StrechType, 1);
  // Text that is not a number is an error, while the malformed entries in the rows above are
  // skipped silently.
  EXPECT_THROW(IDPhotoDeformation::DecodeAdjustStr("k#x,0,0"), VeskEditEngine::Common::ParseError);
}

TEST(ReshapePointTable, BuiltInTableHasTheKeysAndOneStretchPerEntry) {
  const FaceDeformationParaDict dict = IDPhotoDeformation::DecodeAdjustStr(IDPhotoDeformation().DeformationAsset);
  for (std::string_view key : DeformationChildComponent::kRequiredKeys) ASSERT_TRUE(dict.contains(key)) << key;
  EXPECT_EQ(dict.at("common").size(), size_t(DeformationChildComponent::kStretchEntryCount));
  size_t total = 0;
  for (const auto& [key, points] : dict) {
    total += points.size();
    for (const FaceDeformationPara& p : points) {
      EXPECT_GE(p.PointIndex, 0);
      // The highest point number a table may use; building the parameters with 277 throws, as a
      // test below shows.
      EXPECT_LE(p.PointIndex, 276);
      // Stretch type 1 belongs to "common" and to no other key.
      EXPECT_EQ(p.StrechType, key == "common" ? 1 : 0) << key;
    }
  }
  // The limit counts the points of all keys together, not those of one key.
  EXPECT_LE(total, size_t(DeformationChildComponent::kMaxDeformationParas));
}

// The sample portrait's reshaping points, in pixels from the lower left of 512 x 512.
std::vector<Vector2> SamplePoints() {
  const auto landmarks = reshape_test::SampleLandmarks(0);
  std::vector<Vector2> normalised;
  // Moves landmarks measured from the picture centre to a 0 to 1 range and turns y over: (0, 0)
  // becomes (0.5, 0.5) and (-256, -256) becomes (0, 1).
  for (Vector2 p : landmarks) normalised.push_back({p.x / 512 + 0.5f, 1 - (p.y / 512 + 0.5f)});
  return IDPhotoCommon::ExtendsFacePoints(normalised, {512, 512}, 0, true);
}

class ReshapeComponent : public vesk::test::GlTest {
 protected:
  // The fixture is built anew for each test, so parameters set on the material by one test do not
  // reach the next.
  vesk::Material material{vesk::Shader::Find(IDPhotoDeformation::kShaderName)};
};

TEST_F(ReshapeComponent, ControlPointOffsetsAreInTheFacesFrame) {
  std::vector<Vector2> E = SamplePoints();
  // Puts the pupils 200 pixels apart on a level line. Offsets are measured in that distance, so
  // 0.5 along the line is 100 pixels and 0.25 across it is 50.
  E[74] = {400, 500};
  E[77] = {600, 500};
  const Vector2 P = E[46];
  FaceDeformationParaDict paras = {{"face_type_normal", {}}, {"nose_type_normal", {}}, {"common", {}}};
  paras["face_type_normal"].push_back({46, 0.5f, 0, 0, 0});
  paras["common"].push_back({46, 0.5f, 0, 0, 1});
  paras["common"].push_back({46, 0, 0.25f, 0, 1});  // across the pupil line: turned left
  const auto list = DeformationChildComponent::UpdateDeformationMatParas(E, material, {1000, 1000}, paras);
  ASSERT_EQ(list.size(), 3u);
  // The entry with stretch 0 stores the point and its absolute target, 100 pixels to the right.
  EXPECT_EQ(list[0], (Vector4{P.x, P.y, P.x + 100, P.y}));
  // The entry with stretch 1 stores the point and the negated offset instead of a target.
  EXPECT_EQ(list[1], (Vector4{P.x, P.y, -100, 0}));
  EXPECT_NEAR(list[2].w, -50, 1e-4f);
  // One face entry, no nose entry, two common ones, and three in total; the face entry comes ahead
  // of the common ones in the list.
  EXPECT_EQ(material.GetVector("_DeformationParaCounts"), (Vector4{1, 0, 2, 3}));
  EXPECT_EQ(material.GetVector("_EyePosition"), (Vector4{400, 500, 600, 500}));
}

TEST_F(ReshapeComponent, BadPointTablesFailTheConstruction) {
  const std::vector<Vector2> E = SamplePoints();
  // Lacks "nose_type_normal". A key must be present even when its list is empty, as the empty
  // lists in the test above show.
  FaceDeformationParaDict missing = {{"face_type_normal", {}}, {"common", {}}};
  EXPECT_THROW(DeformationChildComponent::UpdateDeformationMatParas(E, material, {512, 512}, missing),
               std::invalid_argument);
  FaceDeformationParaDict outside = {{"face_type_normal", {{277, 0, 0, 0, 0}}}, {"nose_type_normal", {}}, {"common", {}}};
  EXPECT_THROW(DeformationChildComponent::UpdateDeformationMatParas(E, material, {512, 512}, outside),
               std::invalid_argument);
  FaceDeformationParaDict tooMany = {{"face_type_normal", {}}, {"nose_type_normal", {}}, {"common", {}}};
  // Repeats a valid entry one time more than the limit allows, so the count alone is what fails.
  tooMany["common"].resize(DeformationChildComponent::kMaxDeformationParas + 1, {46, 0, 0, 0, 1});
  EXPECT_THROW(DeformationChildComponent::UpdateDeformationMatParas(E, material, {512, 512}, tooMany),
               std::invalid_argument);
}

TEST_F(ReshapeComponent, WarpMeshCoversTheFaceWithItsRingOnACircle) {
  const std::vector<Vector2> E = SamplePoints();
  const FaceDeformationParaDict paras = IDPhotoDeformation::DecodeAdjustStr(IDPhotoDeformation().DeformationAsset);
  DeformationChildComponent c(nullptr, 0, {512, 512}, material, nullptr, E, paras, nullptr, nullptr, nullptr, false);
  ASSERT_TRUE(c.usable());
  EXPECT_EQ(c.Name(), "0");
  // The size is the larger of two distances across the face, and the ring below is scaled from it.
  EXPECT_EQ(c.FaceAreaSize, std::max(Vector2::Distance(E[16], E[194]), Vector2::Distance(E[3], E[29])));
  const vesk::Mesh& mesh = *c.DeformationMesh();
  ASSERT_EQ(mesh.vertexCount(), 281);
  // Three indices per triangle, 1656 in all.
  EXPECT_EQ(mesh.triangles().size(), 552u * 3);
  // The eight ring vertices: the four corners (0 .. 3) and the four edge midpoints.
  for (int k = 0; k < 281; ++k) {
    // Vertex order differs from point order: `mesht` gives the point number for mesh vertex k.
    const int j = DeformationChildComponent::mesht[size_t(k)];
    // Undoes the mesh layout, which spans -0.5 to 0.5 over the picture: x = 0 becomes pixel 256.
    // The uv values use the same pixels divided by 512, without the shift.
    const Vector2 p{(mesh.vertices()[k].x + 0.5f) * 512, (mesh.vertices()[k].y + 0.5f) * 512};
    EXPECT_NEAR(mesh.uv()[k].x * 512, p.x, 1e-3f);
    EXPECT_NEAR(mesh.uv()[k].y * 512, p.y, 1e-3f);
    // Points 104, 105 and those from 277 up are replaced by ring positions, on a circle around
    // point 45 with twice the face size as radius. Other vertices stay on their own point.
    if (j == 104 || j == 105 || j >= 277) EXPECT_NEAR(Vector2::Distance(p, E[45]), 2 * c.FaceAreaSize, 1e-2f) << k;
    else EXPECT_NEAR(Vector2::Distance(p, E[size_t(j)]), 0, 1e-3f) << k;
  }
  EXPECT_EQ(mesh.uv2()[0], (Vector2{0, 1}));
  EXPECT_EQ(mesh.uv2()[3], (Vector2{0, 0}));
  EXPECT_EQ(c.DeformationMaterial()->GetInt("_Mode"), 0);
}

TEST_F(ReshapeComponent, APictureCentreVertexSitsAtTheOrigin) {
  // Every point lies in the middle of a 512 x 256 picture. Each axis is divided by its own side,
  // 256 / 512 and 128 / 256, so both give 0.5 and the vertex lands on the origin. A mix-up of
  // width and height would show here.
  const std::vector<Vector2> C(283, Vector2{256, 128});
  const auto mesh = DeformationChildComponent::CreateFaceMesh({512, 256}, nullptr, DeformationChildComponent::mesht, C);
  EXPECT_EQ(mesh->vertices()[0], (vesk::Vector3{0, 0, 0}));
  EXPECT_EQ(mesh->uv()[0], (Vector2{0.5f, 0.5f}));
}

TEST(ReshapeStretchTable, EntriesFollowTheFloats) {
  // Answers three names with distinct values and everything else with zero, so the expected
  // numbers below can be followed back to them.
  const auto table = StretchTable(200, [](std::string_view name) {
    if (name == "Face_SmallFace") return 0.5f;
    if (name == "Face_Types") return 0.25f;
    if (name == "Mouth_Corner") return 1.0f;
    return 0.0f;
  });
  ASSERT_EQ(table.size(), 92u);
  // Combines two floats in one entry: 0.5 + 0.2 * 0.25 = 0.55.
  EXPECT_EQ(table[43], (Vector4{280, 0.5f + 0.2f * 0.25f, 0, 0}));
  EXPECT_EQ(table[0].y, 0.3f);
  EXPECT_EQ(table[1].y, 0.5f);
  EXPECT_EQ(table[12], (Vector4{0, 0, 0, 0}));
  // Scaled entries, 0.6 * 0.25 = 0.15 here and 0.5 * 0.5 * 0.25 = 0.0625 below, compared with a
  // small tolerance for rounding.
  EXPECT_NEAR(table[13].y, 0.6f * 0.25f, 1e-7f);
  EXPECT_NEAR(table[36].y, 0.5f * 0.5f * 0.25f, 1e-7f);
  EXPECT_EQ(table[91].x, 24.0f);
}

}  // namespace

namespace {

TEST(ReshapeRegionBudget, ManySettingsInOneRegionShareItsBudget) {
  using VeskEditEngine::IDPhoto::ReshapeRegionDamping;
  // `regions` and `face` are the expected damping factors; 1 leaves a setting as it is.
  struct Row {
    std::map<std::string, float> floats;
    vesk::Vector4 regions;
    float face;
  } rows[] = {
      {{}, {1, 1, 1, 1}, 1},
      {{{"_Eye_Scale_Intensity", 2.1f}, {"_Face_SmallFace_Intensity", -1.5f}}, {1, 1, 1, 1}, 1},
      // Three eye floats at their largest and one at half: a load of 3.5 on a budget of 2.
      {{{"_Eye_Scale_Intensity", 2.1f}, {"_Eye_Vertical_Scale_Intensity", -2.6f}, {"_Eye_Interval_Intensity", 1},
        {"_Eye_Rotate_Intensity", 0.5f}},
       {2 / 3.5f, 1, 1, 1}, 1},
      {{{"_Mouth_Type_DuDu_Intensity", 2}, {"_Mouth_Type_ChaoMo_Intensity", 2}, {"_Mouth_Type_Huaban_Intensity", 2},
        {"_Nose_Wing_Intensity", 1.1f}},
       {1, 1, 1, 2 / 3.0f}, 1},
  };
  // A region's load adds up its settings as shares of their largest size, whatever their sign. Up
  // to a load of 2 the factor is 1, beyond that it is 2 divided by the load: 2 / 3.5 is about 0.57
  // for the eyes, and three full mouth settings give 2 / 3. The single nose setting in the last
  // row is not damped by the crowded mouth.
  for (const Row& r : rows) {
    // Starts at 0, so the expected 1 proves that the call wrote its output argument.
    float face = 0;
    const vesk::Vector4 regions = ReshapeRegionDamping(
        [&](std::string_view p) {
          const auto it = r.floats.find(std::string(p));
          // A setting missing from the row reads as zero and adds no load, which is why the empty
          // row expects factors of 1.
          return it == r.floats.end() ? 0.0f : it->second;
        },
        face);
    // The eye and mouth factors come from a division and get a tolerance; the other two stay
    // exactly 1 in these rows.
    EXPECT_NEAR(regions.x, r.regions.x, 1e-5f);
    EXPECT_NEAR(regions.w, r.regions.w, 1e-5f);
    EXPECT_EQ(regions.y, r.regions.y);
    EXPECT_EQ(regions.z, r.regions.z);
    EXPECT_EQ(face, r.face);
  }
}

}  // namespace
