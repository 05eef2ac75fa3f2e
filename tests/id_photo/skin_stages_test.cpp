/*
 * Pins the material state and the recorded commands on which rendering depends. A stage goes
 * through Prepare, then analysis values and mask, then strengths, then Repaint into a command
 * buffer; Prepare clears what the later steps set, so it has to come first. The smoothing stage
 * works on one material, whereas the face-optimisation stage keeps a template and draws with a
 * copy of it. The lists are inspected and not executed here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <variant>

#include "face_model/vesk_face_feature.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_soft_skin.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/resources/resources.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

// What the two stages do with their materials and command lists, apart from the pixels.
namespace VeskEditEngine::IDPhoto {
namespace {

using vesk::Vector4;

// Compares with the small rounding tolerance of EXPECT_FLOAT_EQ; `what` names the property, which
// the line alone would not tell when this is called in a loop.
void ExpectVector(const Vector4& got, const Vector4& want, const char* what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
  EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

class SkinStagesTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Takes resources from the source tree's assets. This has to precede the construction of a
    // stage, since the tests expect its material to have a shader right after that.
    vesk::Resources::SetOverrideDirectory(std::filesystem::path(VESK_SOURCE_DIR) / "assets");
  }
  // Textures are told apart by address here, so their contents are never filled. As fixture
  // members they outlive the stages, which are locals of the test bodies.
  vesk::RenderTexture source{64, 48}, output{64, 48}, bilateral{400, 300}, blurred{400, 300}, mask{60, 15};
};

TEST_F(SkinStagesTest, SoftSkinPreparesItsMaterialAndAnalysis) {
  IDPhotoSoftSkin stage;
  vesk::Material& m = *stage.SoftSkinMaterial;
  ASSERT_NE(m.shader(), nullptr);
  // Plants an old mask and strength before Prepare, so the checks after it prove that preparing
  // clears leftovers and does not merely rely on a new material.
  m.SetTexture("_MaskTex", &mask);
  m.SetFloat("_LinerOpacity", 0.4f);

  stage.Prepare(&source, &bilateral, &blurred, 1.6f);
  EXPECT_EQ(m.mainTexture(), &source);
  EXPECT_EQ(m.GetTexture("_MaskTex"), nullptr);
  EXPECT_EQ(m.GetTexture("_BilateralTex"), &bilateral);
  EXPECT_EQ(m.GetTexture("_GassBlurTex"), &blurred);
  EXPECT_FLOAT_EQ(m.GetFloat("_BlurRadius"), 1.6f);
  EXPECT_FLOAT_EQ(m.GetFloat("_AvgYellowSkin"), 0);
  EXPECT_FLOAT_EQ(m.GetFloat("_LinerOpacity"), 0);
  // The w component is 1 while no average is known and becomes 0 once SetALGOParames supplies one.
  // The three rows all start as {1, 0, 0, 0}, which is not an identity matrix, so analysed rows
  // must arrive before the colour correction is used.
  ExpectVector(m.GetVector("_AvgSkin"), {0, 0, 0, 1}, "_AvgSkin");
  for (const char* row : {"_SkinAdjustR", "_SkinAdjustG", "_SkinAdjustB"}) ExpectVector(m.GetVector(row), {1, 0, 0, 0}, row);

  VeskCommomAlgo::SkinHueAndAvgStruct average;
  average.skinAvg = {0.8f, 0.6f, 0.5f};
  average.skinYellowAvg = 0.07f;
  VeskCommomAlgo::SkinColorAdjustStruct rows{{0.9f, 0.1f, 0}, {0.05f, 0.9f, 0.05f}, {0.1f, 0, 0.9f}};
  stage.SetALGOParames(average, rows);
  stage.SetFaceMaskTexture(&mask);
  ExpectVector(m.GetVector("_AvgSkin"), {0.8f, 0.6f, 0.5f, 0}, "_AvgSkin");
  EXPECT_FLOAT_EQ(m.GetFloat("_AvgYellowSkin"), 0.07f);
  ExpectVector(m.GetVector("_SkinAdjustG"), {0.05f, 0.9f, 0.05f, 0}, "_SkinAdjustG");
  EXPECT_EQ(m.GetTexture("_MaskTex"), &mask);
}

TEST_F(SkinStagesTest, SoftSkinStrengthsAndResetLeaveEverythingElse) {
  IDPhotoSoftSkin stage;
  stage.Prepare(&source, &bilateral, &blurred, 1.0f);
  stage.SetFaceMaskTexture(&mask);
  vesk::Material& m = *stage.SoftSkinMaterial;
  const char* strengths[] = {"_LinerOpacity", "_SkinWhite", "_Shapen", "_ColorSkinAdjust", "_SkinTemperature"};
  // Negative strengths must reach the material unclamped, since these settings work in both
  // directions.
  for (const char* p : strengths) stage.SetSoftSkinValue(p, -0.5f);
  for (const char* p : strengths) EXPECT_FLOAT_EQ(m.GetFloat(p), -0.5f) << p;

  stage.Reset();
  for (const char* p : strengths) EXPECT_FLOAT_EQ(m.GetFloat(p), 0) << p;
  // Reset may touch strengths only: losing the mask or blur radius here would force callers to
  // prepare the stage again after each reset.
  EXPECT_EQ(m.GetTexture("_MaskTex"), &mask);
  EXPECT_FLOAT_EQ(m.GetFloat("_BlurRadius"), 1.0f);

  // A strength that is not a number would blacken the skin: it is taken as 0.
  vesk::test::LogCapture log;
  stage.SetSoftSkinValue("_SkinWhite", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(m.GetFloat("_SkinWhite"), 0);
  EXPECT_TRUE(log.contains("_SkinWhite"));
}

TEST_F(SkinStagesTest, SoftSkinRecordsOneBlitAndCopiesWithoutItsShader) {
  IDPhotoSoftSkin stage;
  // Prepared with `output` as its picture, so finding `source` as the main texture later shows
  // that Repaint sets it by itself.
  stage.Prepare(&output, &bilateral, &blurred, 1.0f);
  vesk::CommandBuffer commands;
  stage.Repaint(commands, &source, &output);
  ASSERT_EQ(commands.size(), 1u);
  const auto* blit = std::get_if<vesk::command::Blit>(&commands.commands()[0]);
  ASSERT_NE(blit, nullptr);
  EXPECT_TRUE(blit->source.refersTo(&source));
  EXPECT_TRUE(blit->dest.refersTo(&output));
  EXPECT_TRUE(blit->material.refersTo(stage.SoftSkinMaterial.get()));
  EXPECT_EQ(stage.SoftSkinMaterial->mainTexture(), &source);

  vesk::test::LogCapture log;
  // Takes the shader away after preparation to reach the fallback. The list is cleared as well, so
  // the size of 1 counts the second Repaint alone.
  stage.SoftSkinMaterial->SetShader(nullptr);
  commands.Clear();
  stage.Repaint(commands, &source, &output);
  ASSERT_EQ(commands.size(), 1u);
  blit = std::get_if<vesk::command::Blit>(&commands.commands()[0]);
  ASSERT_NE(blit, nullptr);
  EXPECT_TRUE(blit->material.empty());  // a plain copy still carries the picture on
  EXPECT_TRUE(log.contains("unavailable"));
  stage.Cleanup();
}

class FaceOptimizeStageTest : public SkinStagesTest {
 protected:
  void SetUp() override {
    SkinStagesTest::SetUp();
    // One triangle, 40 wide (-20 to 20) and 40 high (-10 to 30). Its extent matters: the repaint
    // test expects 40 as the face width.
    const vesk::Vector3 vertices[] = {{-20, -10, 0}, {20, -10, 0}, {0, 30, 0}};
    const vesk::Vector2 uvs[] = {{0.3f, 0.3f}, {0.7f, 0.3f}, {0.5f, 0.7f}};
    const int triangles[] = {0, 2, 1};
    mesh.SetVertices(vertices);
    mesh.SetUVs(0, uvs);
    mesh.SetTriangles(triangles);
    // The landmarks all share one point, because only their number is checked.
    face.OrgPoints.assign(106, {1, 2});
  }
  vesk::Mesh mesh;
  VeskFaceFeature face;
};

TEST_F(FaceOptimizeStageTest, PrepareSetsTheTemplateAndDrawsWithACopy) {
  IDPhotoFaceOptimize stage;
  vesk::Material& tmpl = *stage.faceOptimizeMaterial;
  ASSERT_NE(tmpl.shader(), nullptr);
  // A leftover strength on the template; both it and the copy must read 0 after Prepare.
  tmpl.SetFloat("_Smooth", 0.6f);
  stage.Prepare(&blurred, &bilateral, &mesh, face, 500);
  ASSERT_EQ(stage.faceOptimizeMaterials.size(), 1u);
  vesk::Material& copy = *stage.faceOptimizeMaterials[0];
  EXPECT_NE(&copy, &tmpl);
  // Template and copy must agree straight after Prepare; they part only through the calls further
  // down.
  for (vesk::Material* m : {&tmpl, &copy}) {
    EXPECT_FLOAT_EQ(m->GetFloat("_Smooth"), 0);
    EXPECT_EQ(m->GetTexture("_GassTex"), &blurred);
    EXPECT_EQ(m->GetTexture("_BilateralTex"), &bilateral);
    EXPECT_EQ(m->GetTexture("_MaskTex"), nullptr);
    ExpectVector(m->GetVector("_AvgSkin"), {0, 0, 0, 1}, "_AvgSkin");
    ExpectVector(m->GetVector("_ClipRect"), {0.2083333f, 0.26f, 1.709402f, 1.703578f}, "_ClipRect");
    EXPECT_EQ(m->GetInt("_Mode"), 1);
    EXPECT_EQ(m->GetInt("_LipMode"), 0);
  }
  // The last argument of Prepare ends up as the depth of the draw matrix: the origin maps to z =
  // 500.
  EXPECT_EQ(stage.defaultMatrix.MultiplyPoint({0, 0, 0}).z, 500);
  // The stage refers to the caller's mesh and does not duplicate it, so the caller must keep the
  // mesh alive while the stage draws.
  EXPECT_EQ(stage.faceMesh.get(), &mesh);
  EXPECT_EQ(stage.faceData.OrgPoints.size(), 106u);

  // Everything after preparation goes to the copy.
  VeskCommomAlgo::SkinHueAndAvgStruct average;
  average.skinAvg = {0.8f, 0.6f, 0.5f};
  average.skinYellowAvg = 0.05f;
  stage.SetALGOParames(average);
  stage.SetFaceMaskTexture(&mask);
  for (const auto p : IDPhotoFaceOptimize::kStrengthProperties) stage.SetFaceOptimizeParames(p, 0.8f);
  ExpectVector(copy.GetVector("_AvgSkin"), {0.8f, 0.6f, 0.5f, 0}, "_AvgSkin");
  EXPECT_FLOAT_EQ(copy.GetFloat("_AvgYellowSkin"), 0.05f);
  EXPECT_EQ(copy.GetTexture("_MaskTex"), &mask);
  EXPECT_EQ(tmpl.GetTexture("_MaskTex"), nullptr);
  // Reads each strength from both materials: 0.8 on the copy and 0 on the template. Shared storage
  // would fail one of the two.
  for (const auto p : IDPhotoFaceOptimize::kStrengthProperties) {
    EXPECT_FLOAT_EQ(copy.GetFloat(p), 0.8f) << p;
    EXPECT_FLOAT_EQ(tmpl.GetFloat(p), 0) << p;
  }
  stage.Reset();
  for (const auto p : IDPhotoFaceOptimize::kStrengthProperties) EXPECT_FLOAT_EQ(copy.GetFloat(p), 0) << p;
  EXPECT_EQ(copy.GetTexture("_MaskTex"), &mask);  // Reset keeps the mask and the analysis

  stage.SetFaceOptimizeParames("_Yandai", std::numeric_limits<float>::quiet_NaN());
  // A stored NaN would fail here, as it compares equal to nothing, so the setter must have
  // replaced it.
  EXPECT_FLOAT_EQ(copy.GetFloat("_Yandai"), 0);
}

TEST_F(FaceOptimizeStageTest, RepaintDrawsTheMeshIntoTheTargetAndCleanupDropsTheCopy) {
  IDPhotoFaceOptimize stage;
  stage.Prepare(&blurred, &bilateral, &mesh, face, 500);
  vesk::CommandBuffer commands;
  // The target comes before the source here, whereas the smoothing stage's Repaint takes the
  // source first. Both are render textures, so swapped arguments would still compile.
  stage.Repaint(commands, &output, &source);
  // The order of the two commands counts: the target has to be set before the draw for the mesh to
  // land in it.
  ASSERT_EQ(commands.size(), 2u);
  const auto* target = std::get_if<vesk::command::SetRenderTarget>(&commands.commands()[0]);
  const auto* draw = std::get_if<vesk::command::DrawMesh>(&commands.commands()[1]);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(draw, nullptr);
  EXPECT_TRUE(target->target.refersTo(&output));
  EXPECT_TRUE(draw->mesh.refersTo(&mesh));
  EXPECT_TRUE(draw->material.refersTo(stage.faceOptimizeMaterials[0].get()));
  EXPECT_EQ(draw->matrix.MultiplyPoint({0, 0, 0}).z, 500);
  EXPECT_EQ(stage.faceOptimizeMaterials[0]->mainTexture(), &source);
  // The neighbourhoods follow the face's size: the mesh is 40 x 40 here.
  EXPECT_FLOAT_EQ(stage.faceOptimizeMaterials[0]->GetFloat("_FaceWidth"), 40);

  // `draw` still points into the command list, so the list must not be cleared before the stale
  // check. Cleanup destroys the material copy, and the recorded reference has to notice.
  stage.Cleanup();
  EXPECT_TRUE(stage.faceOptimizeMaterials.empty());
  EXPECT_TRUE(draw->material.stale());  // a list recorded before skips the draw

  // Without a mesh nothing is drawn: the target keeps the picture it holds.
  IDPhotoFaceOptimize unprepared;
  vesk::test::LogCapture log;
  // Invalidates `target` and `draw`, which are not used after this. It also makes the emptiness
  // check below speak for the unprepared stage alone.
  commands.Clear();
  unprepared.Repaint(commands, &output, &source);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(log.contains("no face mesh"));
}

}  // namespace
}  // namespace VeskEditEngine::IDPhoto
