#pragma once

#include <memory>

#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/tracked.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace vesk {
class SceneObject;
class Texture;
}  // namespace vesk

namespace VeskEditEngine {

// The two full-screen quads behind the canvas, on the parent object that the scene
// controller scales to the screen: OriginalTextureBG shows the working image,
// EffectTextureBG the active component's output material. Only one is active at a time.
// Zoom and pan never re-render anything: they move the main texture's offset and tiling
// of these materials, whose shaders paint BackgroundColor around the picture.
class EditSceneBackgroundController : public vesk::Component {
 public:
  // Shaders of the quads' materials (resource names).
  static constexpr const char* kOriginalTextureShader = "VeskEditEngine/Common/EditCanvasOriginalTexture";
  static constexpr const char* kEffectTextureShader = "VeskEditEngine/Common/EditCanvasEffectTexture";
  // The layer of both quads: the on-screen and magnifier cameras see it, the off-screen
  // picture camera does not.
  static constexpr int kCanvasLayer = 8;

  EditSceneBackgroundController();
  ~EditSceneBackgroundController() override;

  // A child "EditSceneBackground" of `parent` carrying the controller, with the quads
  // "OriginalTextureBG" (a material of kOriginalTextureShader) and "EffectTextureBG" (no
  // material until a component hands one over) on kCanvasLayer. The controller owns the
  // quad mesh and the original quad's material.
  static EditSceneBackgroundController& Create(vesk::SceneObject& parent);

  vesk::Color BackgroundColor = vesk::Color::white();
  vesk::SceneObject* OriginalTextureBG = nullptr;
  vesk::SceneObject* EffectTextureBG = nullptr;
  // Owned by the component that handed it over; forgotten on its destruction.
  vesk::WeakRef<vesk::Material> currentEffectMaterial;
  // OriginalTextureBG's renderer instance, once made.
  vesk::WeakRef<vesk::Material> currentOrigTextureMaterial;
  vesk::Vector2 textureOffset{0, 0};
  vesk::Vector2 textureScale{1, 1};
  int backgroundColorShaderPropertyID = 0;

  // Activates OriginalTextureBG when `show`, EffectTextureBG otherwise.
  void ShowOriginalTexture(bool show);
  // Puts `effectMat` on the effect quad and `origTexture` on the original quad; without a
  // material only shows the original quad.
  void UpdateBackgroundTexture(vesk::Material* effectMat, vesk::Texture* origTexture);
  // The canvas placement on both quads; the effect material gets the identity instead
  // when !updateEffect (a component that placed the canvas itself).
  void UpdateBackgroundTextureTransform(vesk::Vector2 offset, vesk::Vector2 scale, bool updateEffect,
                                        bool updateOrig);
  // BackgroundColor, shown at once by the quads' current materials.
  void SetBackgroundColor(const vesk::Color& color);
  // Forgets the effect material and collapses the quads until the next picture.
  void Cleanup();

 private:
  std::unique_ptr<vesk::Mesh> quad_;
  std::unique_ptr<vesk::Material> originalMaterial_;
};

}  // namespace VeskEditEngine
