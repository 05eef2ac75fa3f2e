/*
 * Builds a small engine world for brush tests and drives it frame by frame. SetUp leaves no
 * target, so a test calls UseTarget before it paints or reads back. Touch queues the paint on the
 * main thread and runs one frame to carry it out, and ReadTarget then fetches the pixels from the
 * GPU.
 */
#include "brush_fixture.h"

#include "history/tavo_resource_auto_cached_loader.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"
#include "platform/scene/scene_object.h"

namespace brush_test {

void BrushWorld::SetUp() {
  vesk::test::GlTest::SetUp();
  runtime = std::make_unique<vesk::Runtime>();
  scope.emplace(*runtime);
  runtime->SetRenderHook([this] { vesk::Camera::RenderAll(runtime->scene()); });

  vesk::SceneObject& cameraObject = vesk::SceneObject::Create(runtime->scene(), "BrushCamera");
  cameraObject.SetTag("EditExtensionCamera");
  camera = &cameraObject.AddComponent<vesk::Camera>();
  camera->clearFlags = vesk::CameraClearFlags::Nothing;
  camera->orthographicSize = 7;
  camera->aspect = 1.3f;
  cameraTarget = std::make_unique<vesk::RenderTexture>(4, 4);
  cameraTarget->Create();
  camera->SetTargetTexture(cameraTarget.get());

  material = std::make_unique<vesk::Material>(
      vesk::Shader::Find("VeskEditEngine/Brush/Shader/kal_brush/color/kal_brush_color"));
  vesk::SceneObject& brushObject = vesk::SceneObject::Create(runtime->scene(), "Brush");
  brush = &brushObject.AddComponent<RecordingBrush>();
  brush->BrushDefaultMesh = std::shared_ptr<vesk::Mesh>(vesk::Mesh::CreateQuad());
  brush->PainterMaterial = material.get();
  UseSolidStamp(64);
}

void BrushWorld::TearDown() {
  // The brush lives in the runtime's scene, so the plain pointer is dropped before the runtime
  // goes. The scope ends before the runtime it was built on, and the material, stamp and textures
  // outlive the brush that was given raw pointers to them.
  brush = nullptr;
  scope.reset();
  runtime.reset();
  material.reset();
  stamp.reset();
  target.reset();
  cameraTarget.reset();
}

void BrushWorld::UseTarget(int width, int height, float brushSizeNormalized) {
  target = std::make_unique<vesk::RenderTexture>(width, height);
  target->Create();
  vesk::Texture2D black(1, 1);
  black.SetPixels32(std::vector<vesk::Color32>{{0, 0, 0, 0}});
  black.Apply();
  // One texel stretched over the whole target clears it, whatever its size.
  vesk::Graphics::Blit(&black, target.get());
  brush->PainterTargetTexture = target.get();
  brush->BrushSizeNormalized = brushSizeNormalized;
  brush->UpdateBrush();
}

void BrushWorld::UseSolidStamp(int size) {
  stamp = std::make_shared<vesk::Texture2D>(size, size);
  stamp->SetPixels32(std::vector<vesk::Color32>(size_t(size) * size, {255, 255, 255, 255}));
  stamp->Apply();
  material->SetMainTexture(stamp.get());
}

void BrushWorld::UseSoftStamp() {
  stamp = VeskEditEngine::Common::TavoResource<std::shared_ptr<vesk::Texture2D>>::Load(
      "Common/Textures/Brush/brush_tex_soft");
  ASSERT_TRUE(stamp);
  material->SetMainTexture(stamp.get());
}

void BrushWorld::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    // Time carries on across calls, so the runtime sees it rise by 1/60 s each frame.
    time_ += 1.0 / 60;
    runtime->RunFrame(time_);
  }
}

int BrushWorld::Touch(vesk::Vector2 point, int phase, bool firstNeedDraw) {
  int count = 0;
  // The lambda refers to this function's locals, so the frame that runs it must finish before the
  // return.
  runtime->mainThread().Post([&] { count = brush->Paint(point, phase, firstNeedDraw); });
  Frames(1);
  return count;
}

vesk::Image BrushWorld::ReadTarget() const {
  return vesk::test::ReadTexture(target->nativeTextureId(), target->width(), target->height());
}

}  // namespace brush_test
