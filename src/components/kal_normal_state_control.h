#pragma once

#include <memory>
#include <string>

#include "components/edit_component_registry.h"
#include "components/i_edit_component_control.h"
#include "components/i_step_control.h"
#include "platform/scene/component.h"

namespace vesk {
class Material;
}

namespace VeskEditEngine {

// The component of mode Normal: shows the working image unchanged and, as its final
// picture, copies it.
class KalNormalStateControl : public vesk::Component,
                              public Common::IEditComponentControl,
                              public StepControl::IStepControl {
 public:
  // The shader of NormalBlend: the canvas shader for a component's output.
  static constexpr const char* kNormalBlendShader = "VeskEditEngine/Common/EditCanvasEffectTexture";

  // Set in the template.
  vesk::Material* NormalBlend = nullptr;

  // Makes NormalBlend the template's own material (from kNormalBlendShader).
  KalNormalStateControl();
  ~KalNormalStateControl() override;

  // The variant the template really uses: `orgTexture` becomes NormalBlend's main texture.
  void Prepare(vesk::RenderTexture* orgTexture, vesk::RenderTexture* portraitMaskTexture,
               vesk::RenderTexture* faceMaskTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, const PreparedCallback& completed);
  // Not implemented: raise.
  void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) override;
  void Prepare(vesk::RenderTexture* orgTexture, vesk::RenderTexture* portraitMaskTexture, vesk::Camera* mainCamera,
               vesk::Vector2Int imagePreviewSize, vesk::Vector2Int screenPreviewSize,
               std::span<const VeskFaceFeature> facedata, std::span<vesk::Mesh* const> faceMeshs,
               const PreparedCallback& completed);
  void SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex);
  void RenderFinalTextureWithParameter(const std::string& args);

  bool OnTouchPositionChanged(vesk::Vector2, int32_t) override { return false; }
  void OnTouchPhaseChanged(int32_t) override {}
  bool OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) override { return false; }
  // A plain copy of the working image.
  bool OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) override;
  void Cleanup(bool) override {}

  void MoveNext() override {}
  void MovePrevious() override {}
  bool CanMoveNext() override { return false; }
  bool CanMovePrevious() override { return false; }
  void PrePrepare(const std::string&) {}
  std::string SaveArgsToStep() { return {}; }

  // Mode Normal loads it from a template that carries only this component.
  static Components::EditComponentRegistration Registration();

 private:
  std::unique_ptr<vesk::Material> normalBlend_;
};

}  // namespace VeskEditEngine
