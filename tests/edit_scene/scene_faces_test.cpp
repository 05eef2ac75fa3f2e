// Faces: the host's detection answer becomes face records and meshes, and the face mask
// is drawn once per component switch.
#include <algorithm>
#include <string>

#include "face_model/test_data.h"
#include "face_model/vesk_face_feature.h"
#include "platform/gl/objects.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

// The host's answer with the editor's sample landmarks: `faces` faces (the sample holds two).
vesk::HostResult FacesAnswer(int faces) {
  const NativeFacesData sample = TestData();
  vesk::HostObject answer;
  answer.SetInt("faceCount", faces);
  answer.SetFloatArray("pointsPtr", sample.points);
  vesk::HostObject pose;
  pose.SetFloat("yaw", 0.1f).SetFloat("pitch", 0.2f).SetFloat("roll", 0.3f).SetInt("faceID", 7);
  answer.SetObject("face1", pose);
  answer.SetObject("face2", pose);
  return vesk::HostResult::Object(answer);
}

class Faces : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
  }
  ScriptedComponent* Component() {
    return controller_->componentHost().As<ScriptedComponent>();
  }
};

TEST_F(Faces, DetectedFacesReachTheComponentAndGetAMask) {
  host_.SetAnswer("editUpdateFaceData", FacesAnswer(2));
  SetSource(Gradient(400, 600));
  ASSERT_EQ(controller_->faces().facesDatas().size(), 2u);
  EXPECT_EQ(controller_->faces().facesDatas()[0].faceId, "7");
  ASSERT_EQ(controller_->faces().faceMeshs().size(), 2u);
  EXPECT_EQ(controller_->faces().faceMeshs()[0]->vertexCount(), 612);
  EXPECT_EQ(controller_->faces().faceMeshs()[0]->triangles().size(), controller_->FaceMeshTriangles().size());
  EXPECT_EQ(ComponentScript::Get().calls.at(0), "Prepare(1080x1620,1080x1920,2 faces,2 meshes)");

  // Panels of min(400 / 2, 200) = 200 pixels, 300 high.
  ScriptedComponent* component = Component();
  ASSERT_NE(component, nullptr);
  ASSERT_NE(component->faceMask, nullptr);
  EXPECT_EQ(component->faceMask->width(), 600);
  EXPECT_EQ(component->faceMask->height(), 300);
  const vesk::Image mask =
      vesk::test::ReadTexture(component->faceMask->nativeTextureId(), component->faceMask->width(), 300);
  vesk::test::WriteForReview("face-mask", mask);
  // The first panel marks skin on the faces and nothing in the corners, which no face covers.
  int skin = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 200; ++x) skin += mask.pixel(x, y)[0] > 128;
  }
  EXPECT_GT(skin, 200);
  EXPECT_EQ(mask.pixel(0, 0)[0], 0);
  EXPECT_EQ(mask.pixel(599, 299)[3], 0) << "a panel starts empty, whatever its pooled target held";
  EXPECT_TRUE(log_.contains("From Tavo :人脸遮罩蒙版初始化完成！"));

  // The next frame frees what the drawing used; the mask itself stays.
  Frame();
  EXPECT_TRUE(controller_->faces().faceMaskMaterialCount() == 0);
  EXPECT_TRUE(controller_->faces().faceMaskPanelCount() == 0);
  EXPECT_FALSE(controller_->faces().holdsMaskImages());
  EXPECT_NE(controller_->faces().faceMaskTexture(), nullptr);
}

TEST_F(Faces, ASecondPictureDrawsItsOwnMask) {
  host_.SetAnswer("editUpdateFaceData", FacesAnswer(1));
  SetSource(Gradient(400, 600));
  SetSource(Gradient(300, 200));
  ASSERT_NE(Component(), nullptr);
  ASSERT_NE(Component()->faceMask, nullptr) << "the materials are made again for the second mask";
  EXPECT_EQ(Component()->faceMask->width(), 450);
  EXPECT_EQ(Component()->faceMask->height(), 100);
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 2u);
}

TEST_F(Faces, APictureWithoutFacesIsStillReportedReady) {
  struct Case {
    const char* name;
    std::optional<vesk::HostResult> answer;  // none: the host call fails
  };
  const Case cases[] = {{"no face found", FacesAnswer(0)}, {"the host cannot detect", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) {
      host_.SetAnswer("editUpdateFaceData", *c.answer);
    } else {
      host_.SetFailure("editUpdateFaceData", "detector not loaded");
    }
    host_.ClearLog();
    SetSource(Gradient(64, 64));
    EXPECT_TRUE(controller_->faces().facesDatas().empty());
    EXPECT_TRUE(log_.contains("From Tavo :没有检测到人脸，蒙版图不做渲染"));
    EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
    ASSERT_NE(Component(), nullptr);
    EXPECT_EQ(Component()->faceMask, nullptr) << "no mask is handed over";
  }
}

TEST_F(Faces, APictureTooThinForAMaskIsStillReportedReady) {
  host_.SetAnswer("editUpdateFaceData", FacesAnswer(1));
  // Panels of no width, and panels of no height.
  for (const auto& [width, height] : {std::pair{1, 64}, std::pair{400, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    host_.ClearLog();
    log_.clear();
    SetSource(Gradient(width, height));
    ASSERT_FALSE(controller_->faces().facesDatas().empty());
    EXPECT_TRUE(log_.contains("too small for a face mask"));
    EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
    ASSERT_NE(Component(), nullptr);
    EXPECT_EQ(Component()->faceMask, nullptr);
  }
}

TEST_F(Faces, ShortOrCorruptAnswersBuildNoBrokenFaces) {
  vesk::HostObject answer;
  answer.SetInt("faceCount", 3);
  answer.SetFloatArray("pointsPtr", std::vector<float>(300, 0.5f));  // not even one face's 212 floats
  host_.SetAnswer("editUpdateFaceData", vesk::HostResult::Object(answer));
  SetSource(Gradient(64, 64));
  EXPECT_TRUE(controller_->faces().facesDatas().empty());
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
}

TEST_F(Faces, ASessionLeavesNoGraphicsObjectsBehindOnRelaunch) {
  host_.SetAnswer("editUpdateFaceData", FacesAnswer(2));
  const std::string picture = WritePicture("faces.png", Gradient(400, 600));
  // A session of picture, faces and mask, history, magnifier and final render, relaunched
  // after `frames` frames: whatever is still under way then must not outlive it.
  auto session = [&](int frames) {
    Post("SetEditSourceTexture", "0,0,0," + picture);
    Post("InitializeStep", std::nullopt);
    Post("RequestMagnifierTexture", "181,121,181,121");
    Post("RequestFinalRenderedTexture", "1");
    Frames(frames);
    Send("InitializeStep", std::nullopt);
    Send("RequestFinalRenderedTexture", "1");
    root_->SetActive(false);  // EditEngineExit
    Frame();
    Launch();
    Frames(2);
    vesk::RenderTexture::ReleaseUnusedTemporaries();
  };
  // The first session compiles the shaders it needs; later ones must reuse everything.
  session(8);
  ASSERT_NE(ComponentScript::Get().calls.size(), 0u);
  const vesk::gl::LiveCounts gl = vesk::gl::LiveObjects();
  const vesk::GraphicsLiveCounts graphics = vesk::GraphicsLiveObjects();
  for (int frames : {8, 0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE("relaunched after " + std::to_string(frames) + " frames");
    session(frames);
    EXPECT_EQ(vesk::gl::LiveObjects(), gl);
    EXPECT_EQ(vesk::GraphicsLiveObjects(), graphics);
  }
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
