#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "id_photo/chain_stage.h"
#include "platform/graphics/material.h"
#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace vesk {
class CommandBuffer;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Background replacement: the retouched picture drawn through BackgroundColorMaterial,
// which keeps the person (the prepared person mask, widened by the brush mask's red) and
// replaces the rest by mode: 0 keeps the original, 1 a solid "_Color1", 2 a vertical
// gradient "_Color1" (top) to "_Color2" (bottom), 3 a radial gradient "_Color1" (centre)
// to "_Color2" (corners); other modes keep the original like 0. Without a person mask the
// picture passes unchanged.
//
// The stage also turns the host's person mask (a file or a GPU texture) into the ID-photo
// component's two mask targets, refined against the picture (PhotoEnhanceMaterial) or
// copied as it is (BGMaskMaterial). A prepared mask holds the person's coverage in its
// red, green and blue channels (1 = person) with alpha 1.
class IDPhotoChangeBackground : public vesk::Component, public ChainStage {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/BackgroundColor";
  static constexpr std::string_view kPhotoEnhanceShader = "VeskEditEngine/IDPhoto/Shader/PhotoEnhance";
  static constexpr std::string_view kBGMaskShader = "VeskEditEngine/IDPhoto/Shader/BGMask";
  // Operator sizes above this are refused (the refinement window, in mask pixels).
  static constexpr int kMaxEnhanceOperatorSize = 512;

  IDPhotoChangeBackground();
  ~IDPhotoChangeBackground() override;

  // Made from their shaders when the component is created; owned by the stage.
  std::unique_ptr<vesk::Material> BackgroundColorMaterial;
  std::unique_ptr<vesk::Material> PhotoEnhanceMaterial;
  std::unique_ptr<vesk::Material> BGMaskMaterial;

  // Mode 0 with two white colours, and no person or brush mask.
  void Prepare();
  // The person mask and the brush mask (used only when `isShowBrushMask`); either may be
  // null. A null person mask leaves the picture unchanged whatever the mode.
  void SetBGMaskTexture(vesk::Texture* PortraitMaskTexture, vesk::Texture* burshMaskTexture, bool isShowBrushMask);
  void SetColorWithMode(int32_t mode, vesk::Color color1, vesk::Color color2);
  // The current "_Mode".
  int32_t mode() const;
  // Records one blit of InputTex into OutputTex through the background material.
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex, vesk::RenderTexture* OutputTex);

  // In the chain: the warped picture with its background replaced, by the warped person
  // mask and, while it is shown, the brush mask.
  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;
  // Whether the brush mask widens the person in the chain's drawing.
  void SetShowBrushMask(bool show);
  bool showBrushMask() const { return showBrushMask_; }

  // Person mask preparation for the ID-photo component, which owns the two targets. On
  // success both targets are replaced by new width x height ones holding the prepared
  // mask (the caller then hands maskPhotoOutputTexture to SetBGMaskTexture) and the result
  // is true. An empty path, a handle 0, a file that does not load, a size outside 1 .. the
  // largest texture size or an operator size outside 0 .. kMaxEnhanceOperatorSize is
  // logged and changes nothing. `orgTexture` is the source picture the refinement follows;
  // it is only read when enhanceOperatorSize is not 0 (without it, or without the
  // refinement shader, the mask is copied unrefined).
  bool PrepareMaskFromPath(const std::string& path, int32_t width, int32_t height, int32_t enhanceOperatorSize,
                           vesk::Texture* orgTexture, std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                           std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture);
  bool PrepareMaskFromTexture(int32_t tid, int32_t width, int32_t height, int32_t enhanceOperatorSize,
                              vesk::Texture* orgTexture, std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                              std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture);

 private:
  bool PrepareMask(vesk::Texture& mask, int32_t width, int32_t height, int32_t enhanceOperatorSize,
                   vesk::Texture* orgTexture, std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                   std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture);

  bool showBrushMask_ = true;
  int mainTexId_, portraitTexId_, brushTexId_, modeId_, color1Id_, color2Id_, hasPortraitId_, hasBrushId_;
};

}  // namespace VeskEditEngine::IDPhoto
