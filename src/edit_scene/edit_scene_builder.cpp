/*
 * Assembles the edit scene below a root object and wires it to the controller that runs it. Build
 * adds the controller first, creates the overlay, cameras, background and container, and collects
 * plain pointers to them in one EditSceneObjects. The materials and the quad are owned by a
 * separate EditSceneAssets, and AttachScene passes both to the controller at the end.
 */
#include "edit_scene/edit_scene_builder.h"

#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/frame_rate_overlay.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

// Defaulted here because the header only forward-declares Material and Mesh, and unique_ptr needs
// the complete types to delete them.
EditSceneAssets::~EditSceneAssets() = default;

namespace {

vesk::Camera& AddCamera(vesk::SceneObject& root, const char* name, float depth, uint32_t cullingMask,
                        vesk::CameraClearFlags clearFlags) {
  vesk::SceneObject& object = vesk::SceneObject::Create(root, name);
  auto& camera = object.AddComponent<vesk::Camera>();
  camera.depth = depth;
  camera.cullingMask = cullingMask;
  camera.clearFlags = clearFlags;
  camera.backgroundColor = vesk::Color::white();
  camera.SetEnabled(false);
  return camera;
}

std::unique_ptr<vesk::Material> MaterialOf(const char* shader, const char* name) {
  auto material = std::make_unique<vesk::Material>(vesk::Shader::Find(shader));
  material->name = name;
  return material;
}

}  // namespace

EditSceneMessageController& EditSceneBuilder::Build(vesk::SceneObject& root) {
  auto& controller = root.AddComponent<EditSceneMessageController>();
  const int canvasLayer = EditSceneBackgroundController::kCanvasLayer;
  // One bit per layer: a canvas layer of 5 would give the mask 32. The layer must lie in 0 to 31
  // for the shift to be valid.
  const uint32_t canvasMask = 1u << canvasLayer;

  EditSceneObjects objects;
  objects.frameRateOverlay = &FrameRateOverlay::Create(root, canvasLayer);
  objects.MainRenderCamera = &AddCamera(root, kMainRenderCamera, 0, canvasMask, vesk::CameraClearFlags::SolidColor);
  // Mask 0 culls every layer and Nothing keeps what the target already holds, so only attached
  // command buffers draw here.
  objects.ExtensionRenderCamera = &AddCamera(root, kExtensionRenderCamera, -1, 0, vesk::CameraClearFlags::Nothing);
  objects.MagnifierRenderCamera =
      &AddCamera(root, kMagnifierRenderCamera, 1, canvasMask, vesk::CameraClearFlags::SolidColor);
  objects.backgroundController = &EditSceneBackgroundController::Create(root);
  objects.EditModeComponentContainer = &vesk::SceneObject::Create(root, kEditModeComponentContainer);

  auto assets = std::make_unique<EditSceneAssets>();
  assets->rotateMaterial = MaterialOf(kRotateShader, "rotateMaterial");
  assets->textureTranfromMaterial = MaterialOf(kTextureTransformShader, "textureTranfromMaterial");
  assets->facaeMaskMaterial = MaterialOf(kFaceMaskShader, "facaeMaskMaterial");
  assets->deafultQuad = vesk::Mesh::CreateQuad();
  // These pointers must be taken before the move below, which leaves assets null.
  objects.rotateMaterial = assets->rotateMaterial.get();
  objects.textureTranfromMaterial = assets->textureTranfromMaterial.get();
  objects.facaeMaskMaterial = assets->facaeMaskMaterial.get();
  objects.deafultQuad = assets->deafultQuad.get();
  controller.AttachScene(objects, std::move(assets));
  return controller;
}

}  // namespace VeskEditEngine::Message
