/*
 * Renders small scenes through a Camera into an 8 x 8 texture and reads single pixels back to
 * learn what was drawn and in which order. The fixture's camera looks along +z, so of two quads
 * the one with the smaller z is nearer. Renderers are found through the scene when the camera
 * renders, while command lists are attached to the camera itself. The colours are opaque
 * primaries, so one pixel tells which quad or clear reached it last.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/renderer.h"
#include "platform/scene/scene.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;
using test::PixelAt;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class CameraTest : public GlTest {
 protected:
  // A camera over a 4 x 4 world-unit square centred on the origin, into an 8 x 8 target.
  void SetUp() override {
    GlTest::SetUp();
    camera = &SceneObject::Create(scene, "Camera").AddComponent<Camera>();
    // Half the visible height: 2 shows y from -2 to 2, and the square target gives x the same
    // range, so one world unit is two pixels.
    camera->orthographicSize = 2;
    camera->backgroundColor = {0, 0, 1, 1};
    camera->SetTargetTexture(&target);
  }

  Renderer& AddQuad(const std::string& name, Vector3 position, Vector3 scale, Material* material) {
    SceneObject& o = SceneObject::Create(scene, name);
    o.localPosition = position;
    o.localScale = scale;
    Renderer& r = o.AddComponent<Renderer>();
    r.SetMesh(quad.get());
    r.SetSharedMaterial(material);
    return r;
  }

  // Declared first and so destroyed last: the camera and renderers inside outlive the target, mesh
  // and materials they were given.
  Scene scene;
  RenderTexture target{8, 8};
  Camera* camera = nullptr;
  std::unique_ptr<Mesh> quad = Mesh::CreateQuad();
  std::unique_ptr<Material> red = test::SolidMaterial({1, 0, 0, 1});
  std::unique_ptr<Material> green = test::SolidMaterial({0, 1, 0, 1});
};

TEST_F(CameraTest, ClearsToItsBackgroundColour) {
  camera->Render();
  EXPECT_EQ(PixelAt(test::ReadBack(target), 7, 7), kBlue);
  EXPECT_EQ(RenderTexture::active(), nullptr);  // rendering leaves the active target alone
}

TEST_F(CameraTest, DrawsVisibleRenderersBackToFront) {
  AddQuad("near", {0, 0, 5}, {4, 4, 1}, green.get());  // made first, drawn last
  AddQuad("far", {0, 0, 10}, {4, 4, 1}, red.get());
  Renderer& hidden = AddQuad("other layer", {0, 0, 1}, {4, 4, 1}, red.get());
  hidden.layer = 3;
  // Clearing bit 3 leaves out the red quad on layer 3, which at z = 1 would otherwise be the
  // nearest and hide the green one.
  camera->cullingMask = ~(1u << 3);
  SceneObject& off = *scene.Find("far");
  AddQuad("inactive", {0, 0, 2}, {4, 4, 1}, red.get()).sceneObject().SetActive(false);
  camera->Render();
  EXPECT_EQ(PixelAt(test::ReadBack(target), 4, 4), kGreen);

  off.localPosition.z = 2;  // now the nearer one
  camera->Render();
  EXPECT_EQ(PixelAt(test::ReadBack(target), 4, 4), kRed);
}

TEST_F(CameraTest, CommandListsRunAfterRenderersInTheOrderAdded) {
  AddQuad("quad", {0, 0, 10}, {4, 4, 1}, red.get());
  CommandBuffer first, second;
  first.DrawMesh(quad.get(), Matrix4x4::TRS({-1, 0, 10}, {}, {2, 4, 1}), green.get());  // left half
  second.DrawMesh(quad.get(), Matrix4x4::TRS({-1, 1, 10}, {}, {2, 2, 1}), red.get());   // top-left quarter
  camera->AddCommandBuffer(CameraEvent::AfterEverything, &first);
  camera->AddCommandBuffer(CameraEvent::AfterEverything, &second);
  camera->Render();
  Image image = test::ReadBack(target);
  // Rows count from the bottom. Pixel (1, 6) lies under both lists' quads and shows the second,
  // (1, 1) lies under the first alone, and (6, 1) under neither, so the renderer's red stays.
  EXPECT_EQ(PixelAt(image, 1, 6), kRed);
  EXPECT_EQ(PixelAt(image, 1, 1), kGreen);
  EXPECT_EQ(PixelAt(image, 6, 1), kRed);

  camera->RemoveCommandBuffer(CameraEvent::AfterEverything, &first);
  EXPECT_EQ(camera->GetCommandBuffers(CameraEvent::AfterEverything), std::vector<CommandBuffer*>{&second});
  camera->Render();
  // With the green list gone, the renderer's own quad shows through here again.
  EXPECT_EQ(PixelAt(test::ReadBack(target), 1, 1), kRed);
  camera->RemoveAllCommandBuffers();
  EXPECT_TRUE(camera->GetCommandBuffers(CameraEvent::AfterEverything).empty());
}

TEST_F(CameraTest, RenderAllFollowsDepth) {
  Camera& late = SceneObject::Create(scene, "Late").AddComponent<Camera>();
  late.SetTargetTexture(&target);
  late.backgroundColor = {0, 1, 0, 1};
  late.depth = 1;
  camera->depth = 0;
  // Both cameras clear the same target, so the pixel has the colour of the one rendered last:
  // depth 1 after depth 0.
  Camera::RenderAll(scene);
  EXPECT_EQ(PixelAt(test::ReadBack(target), 0, 0), kGreen);
  late.SetEnabled(false);
  Camera::RenderAll(scene);
  EXPECT_EQ(PixelAt(test::ReadBack(target), 0, 0), kBlue);
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
  RenderTexture screen(1080, 1920);
  camera->SetTargetTexture(&screen);
  // The view is 2 * 960 = 1920 units high for 1920 pixels, and 1920 * 1080 / 1920 = 1080 units
  // wide for 1080 pixels.
  camera->orthographicSize = 960;  // one world unit per pixel
  camera->sceneObject().localPosition = {100, 50, 0};
  EXPECT_FLOAT_EQ(camera->effectiveAspect(), 1080.0f / 1920.0f);
  const Vector3 centre = camera->WorldToScreenPoint({100, 50, 7});
  EXPECT_NEAR(centre.x, 540, 1e-3);
  EXPECT_NEAR(centre.y, 960, 1e-3);
  EXPECT_NEAR(centre.z, 7, 1e-4);
  // Screen y starts at the bottom, so (1080, 0) is the bottom right corner, half a view from the
  // camera: 540 to the right and 960 down. The z passed in is the distance from the camera, which
  // sits at z = 0.
  const Vector3 corner = camera->ScreenToWorldPoint({1080, 0, 3});
  EXPECT_NEAR(corner.x, 100 + 540, 1e-2);
  EXPECT_NEAR(corner.y, 50 - 960, 1e-2);
  EXPECT_NEAR(corner.z, 3, 1e-4);
}

TEST_F(CameraTest, DestroyedTargetSkipsRenderingAndScreenIsTheDefault) {
  RenderTexture screen(8, 8);
  Graphics::SetScreenTarget(&screen);
  auto doomed = std::make_unique<RenderTexture>(8, 8);
  camera->SetTargetTexture(doomed.get());
  doomed.reset();
  test::LogCapture log;
  camera->Render();
  camera->Render();
  EXPECT_EQ(log.count("its target no longer exists"), 1u);

  camera->SetTargetTexture(nullptr);
  camera->Render();
  EXPECT_EQ(PixelAt(test::ReadBack(screen), 3, 3), kBlue);
  // The screen target is shared static state, so it must not go on naming a local texture after
  // this test.
  Graphics::SetScreenTarget(nullptr);
}

}  // namespace
}  // namespace vesk
