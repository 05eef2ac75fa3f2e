/*
 * Builds the two background quads and keeps their materials in step with the current picture,
 * canvas placement and background colour. Create makes the objects, UpdateBackgroundTexture
 * supplies the picture and effect material, and the later transform and colour calls write to
 * whichever materials are still alive. Both materials are held by weak references, so each use
 * first checks that the material exists. Choosing the visible quad is a separate step, done
 * through ShowOriginalTexture.
 */
#include "edit_scene/edit_scene_background_controller.h"

#include "platform/graphics/renderer.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture.h"
#include "platform/log/vesk_logger.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine {
namespace {

// Gives null for a null object, so callers need only one check before using the renderer.
vesk::Renderer* RendererOf(vesk::SceneObject* object) {
  return object != nullptr ? object->GetComponent<vesk::Renderer>() : nullptr;
}

}  // namespace

// The property ID is looked up once here, before any method can write the colour.
EditSceneBackgroundController::EditSceneBackgroundController()
    : backgroundColorShaderPropertyID(vesk::Shader::PropertyToID("_BackgroundColor")) {}

EditSceneBackgroundController::~EditSceneBackgroundController() = default;

EditSceneBackgroundController& EditSceneBackgroundController::Create(vesk::SceneObject& parent) {
  vesk::SceneObject& root = vesk::SceneObject::Create(parent, "EditSceneBackground");
  auto& controller = root.AddComponent<EditSceneBackgroundController>();
  // Both quads share this one mesh. The renderers get plain pointers to it, so the controller has
  // to keep it for as long as they draw.
  controller.quad_ = vesk::Mesh::CreateQuad();
  controller.quad_->name = "EditSceneBackgroundQuad";
  controller.originalMaterial_ = std::make_unique<vesk::Material>(vesk::Shader::Find(kOriginalTextureShader));

  auto makeQuad = [&](const char* name) {
    vesk::SceneObject& quad = vesk::SceneObject::Create(root, name);
    auto& renderer = quad.AddComponent<vesk::Renderer>();
    renderer.SetMesh(controller.quad_.get());
    renderer.layer = kCanvasLayer;
    return &quad;
  };
  controller.OriginalTextureBG = makeQuad("OriginalTextureBG");
  controller.EffectTextureBG = makeQuad("EffectTextureBG");
  RendererOf(controller.OriginalTextureBG)->SetSharedMaterial(controller.originalMaterial_.get());
  // The effect quad has no material yet, so the original quad must be the visible one at the
  // start.
  controller.ShowOriginalTexture(true);
  return controller;
}

void EditSceneBackgroundController::ShowOriginalTexture(bool show) {
  if (EffectTextureBG != nullptr) EffectTextureBG->SetActive(!show);
  if (OriginalTextureBG != nullptr) OriginalTextureBG->SetActive(show);
}

void EditSceneBackgroundController::UpdateBackgroundTexture(vesk::Material* effectMat, vesk::Texture* origTexture) {
  // The renderer's instance is fetched on first use, and again if the remembered one has been
  // destroyed. Later writes go to this instance.
  vesk::Material* orig = currentOrigTextureMaterial.get();
  if (orig == nullptr) {
    vesk::Renderer* renderer = RendererOf(OriginalTextureBG);
    orig = renderer != nullptr ? renderer->material() : nullptr;
    currentOrigTextureMaterial = orig;
  }
  // The working image goes on its quad even without an effect: showing the original quad
  // with an earlier (or no) picture would be wrong. A texture it replaces belongs to whoever
  // made it; the quad only lets go of it.
  if (orig != nullptr) {
    orig->SetMainTexture(origTexture);
    orig->SetColor(backgroundColorShaderPropertyID, BackgroundColor);
  } else {
    VeskLogger::LogWarning("EditSceneBackgroundController: OriginalTextureBG has no renderer material");
  }

  // Only the null case switches quads. With an effect material the visible quad stays as it was,
  // and the caller shows the effect with ShowOriginalTexture(false).
  if (effectMat == nullptr) {
    ShowOriginalTexture(true);
    return;
  }
  currentEffectMaterial = effectMat;
  if (vesk::Renderer* renderer = RendererOf(EffectTextureBG)) renderer->SetSharedMaterial(effectMat);
  effectMat->SetColor(backgroundColorShaderPropertyID, BackgroundColor);
}

// The placement is remembered even when no material exists. The flags differ: without updateEffect
// the effect material is reset to offset 0 and scale 1, while without updateOrig the original
// material is left untouched.
void EditSceneBackgroundController::UpdateBackgroundTextureTransform(vesk::Vector2 offset, vesk::Vector2 scale,
                                                                     bool updateEffect, bool updateOrig) {
  textureOffset = offset;
  textureScale = scale;
  if (vesk::Material* effect = currentEffectMaterial.get()) {
    effect->SetMainTextureOffset(updateEffect ? offset : vesk::Vector2{0, 0});
    effect->SetMainTextureScale(updateEffect ? scale : vesk::Vector2{1, 1});
    // BackgroundColor is a public field, so it may have been assigned directly; writing it again
    // here brings the material up to date.
    effect->SetColor(backgroundColorShaderPropertyID, BackgroundColor);
  }
  vesk::Material* orig = currentOrigTextureMaterial.get();
  if (orig != nullptr && updateOrig) {
    orig->SetMainTextureScale(scale);
    orig->SetMainTextureOffset(offset);
    orig->SetColor(backgroundColorShaderPropertyID, BackgroundColor);
  }
}

void EditSceneBackgroundController::SetBackgroundColor(const vesk::Color& color) {
  // Stored first, so a material handed over later receives the same colour from
  // UpdateBackgroundTexture.
  BackgroundColor = color;
  if (vesk::Material* effect = currentEffectMaterial.get()) effect->SetColor(backgroundColorShaderPropertyID, color);
  if (vesk::Material* orig = currentOrigTextureMaterial.get()) orig->SetColor(backgroundColorShaderPropertyID, color);
}

void EditSceneBackgroundController::Cleanup() {
  // The effect material belongs to its component, so both the reference and the renderer let go of
  // it before that component may destroy it.
  currentEffectMaterial = {};
  if (vesk::Renderer* renderer = RendererOf(EffectTextureBG)) renderer->SetSharedMaterial(nullptr);
  vesk::SceneObject& self = sceneObject();
  // Zero scale on this object collapses both child quads. No method here restores it, so the scale
  // must be set from outside before anything shows again.
  self.localScale = {0, 0, 0};
  self.localPosition = {0, 0, 0};
  ShowOriginalTexture(true);
  textureOffset = {0, 0};
  textureScale = {1, 1};
}

}  // namespace VeskEditEngine
