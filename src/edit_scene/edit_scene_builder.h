#pragma once

#include <memory>

namespace vesk {
class Material;
class Mesh;
class SceneObject;
}  // namespace vesk

namespace VeskEditEngine::Message {

class EditSceneMessageController;

// What the edit scene's objects refer to without owning: the controller keeps them.
struct EditSceneAssets {
  std::unique_ptr<vesk::Material> rotateMaterial;
  std::unique_ptr<vesk::Material> textureTranfromMaterial;
  std::unique_ptr<vesk::Material> facaeMaskMaterial;
  std::unique_ptr<vesk::Mesh> deafultQuad;
  ~EditSceneAssets();
};

// Builds the edit scene under its root object:
//   root                         EditSceneMessageController, FrameRateOverlay (disabled)
//     MainRenderCamera           on-screen; sees the canvas layer; depth 0
//     ExtensionRenderCamera      off-screen picture camera; sees nothing of the scene, runs
//                                the components' command lists; depth -1 (before the screen)
//     MagnifierRenderCamera      close-ups of the canvas layer; depth 1
//     EditSceneBackground        the two canvas quads (EditSceneBackgroundController)
//     EditModeComponentContainer parent of the loaded component templates
//     FrameRateOverlay           the debug readout's quad
// All cameras start disabled.
class EditSceneBuilder {
 public:
  static constexpr const char* kMainRenderCamera = "MainRenderCamera";
  static constexpr const char* kExtensionRenderCamera = "ExtensionRenderCamera";
  static constexpr const char* kMagnifierRenderCamera = "MagnifierRenderCamera";
  static constexpr const char* kEditModeComponentContainer = "EditModeComponentContainer";
  static constexpr const char* kRotateShader = "VeskEditEngine/Common/RotateTexture";
  static constexpr const char* kTextureTransformShader = "VeskEditEngine/Common/TextureTransform";
  static constexpr const char* kFaceMaskShader = "VeskEditEngine/Common/FaceMask";

  static EditSceneMessageController& Build(vesk::SceneObject& root);
};

}  // namespace VeskEditEngine::Message
