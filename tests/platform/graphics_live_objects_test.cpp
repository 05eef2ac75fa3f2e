/*
 * Counts live GL and graphics objects around a piece of work to show that nothing stays behind
 * once its owners and the caches are gone. The first test uses the shared test context and
 * compares counts before and after a small scene with camera, materials, command list and pooled
 * temporary. The second makes and destroys contexts of its own, so it needs a process where none
 * is current yet.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/objects.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/renderer.h"
#include "platform/graphics/texture_2d.h"
#include "platform/scene/scene.h"

namespace vesk {
namespace {

using test::GlTest;

TEST_F(GlTest, CleanUpLeavesNoObjectBehind) {
  // Empties the caches first, so that leftovers of earlier tests are not counted in the baseline
  // and then missed at the end.
  Graphics::ReleaseCachedResources();
  const gl::LiveCounts glBefore = gl::LiveObjects();
  const GraphicsLiveCounts before = GraphicsLiveObjects();
  {
    Scene scene;
    auto target = std::make_unique<RenderTexture>(16, 16, 24);
    Camera& camera = SceneObject::Create(scene, "Camera").AddComponent<Camera>();
    camera.SetTargetTexture(target.get());
    auto quad = Mesh::CreateQuad();
    auto picture = std::make_unique<Texture2D>(4, 4);
    picture->Apply();
    auto material = std::make_unique<Material>(Shader::Find("Hidden/BlitCopy"));
    material->SetMainTexture(picture.get());
    Renderer& renderer = SceneObject::Create(scene, "Quad").AddComponent<Renderer>();
    renderer.SetMesh(quad.get());
    renderer.SetSharedMaterial(material.get());
    renderer.material()->SetMainTextureScale({2, 2});  // an instance of its own

    Material solid(Shader::FromSource("Test/LocalSolid", test::kSolidShader));
    CommandBuffer commands;
    RenderTexture* temporary = RenderTexture::GetTemporary(8, 8);
    commands.Blit(picture.get(), temporary);
    commands.DrawMesh(quad.get(), Matrix4x4::identity(), &solid);
    camera.AddCommandBuffer(CameraEvent::AfterEverything, &commands);
    Camera::RenderAll(scene);
    Graphics::Blit(picture.get(), temporary);
    RenderTexture::ReleaseTemporary(temporary);
    // The blit left the temporary active, so the active target is cleared before the counts are
    // compared.
    RenderTexture::SetActive(nullptr);

    // Checked while the objects are alive: without a rise here, equal counts at the end would
    // prove nothing.
    EXPECT_GT(gl::LiveObjects().total(), glBefore.total());
    EXPECT_GT(GraphicsLiveObjects().total(), before.total());
  }
  // The released temporary waits in the pool for reuse, so the counts can match only after the
  // caches are dropped.
  Graphics::ReleaseCachedResources();
  EXPECT_EQ(gl::LiveObjects(), glBefore);
  EXPECT_EQ(GraphicsLiveObjects(), before);
}

// Code outside any engine (a tool, a benchmark body run twice) may destroy its context and
// make another: the default graphics state must not hand the new one the old one's names.
TEST(DefaultGraphicsState, StartsAnewInTheNextContext) {
  if (gl::HasCurrentContext()) GTEST_SKIP() << "needs a process without the shared test context";
  // The second round is the real test: GL names cached in the first context mean nothing in the
  // next one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto context = gl::EglContext::CreateSurfaceless();
    ASSERT_NE(context, nullptr);
    {
      // These textures live in an inner scope because their GL objects must be freed while the
      // context still exists.
      Texture2D picture(4, 4);
      picture.SetPixels32(std::vector<Color32>(16, Color32{10, 200, 30, 255}));
      picture.Apply();
      RenderTexture target(4, 4);
      Graphics::Blit(&picture, &target);  // the copy material and quad are cached here
      Texture2D back(4, 4);
      // ReadPixels reads from the active target, so it has to be set first and cleared before the
      // target dies.
      RenderTexture::SetActive(&target);
      back.ReadPixels({0, 0, 4, 4}, 0, 0);
      RenderTexture::SetActive(nullptr);
      EXPECT_EQ(back.GetPixels32()[5], (Color32{10, 200, 30, 255}));
    }
    context.reset();
    EXPECT_EQ(gl::LiveObjects().total(), 0) << "the cache was not freed with its context";
  }
}

}  // namespace
}  // namespace vesk
