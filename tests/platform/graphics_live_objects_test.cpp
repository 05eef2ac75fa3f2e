#include <gtest/gtest.h>

#include "graphics_test_util.h"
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
    RenderTexture::SetActive(nullptr);

    EXPECT_GT(gl::LiveObjects().total(), glBefore.total());
    EXPECT_GT(GraphicsLiveObjects().total(), before.total());
  }
  Graphics::ReleaseCachedResources();
  EXPECT_EQ(gl::LiveObjects(), glBefore);
  EXPECT_EQ(GraphicsLiveObjects(), before);
}

}  // namespace
}  // namespace vesk
