#pragma once

#include <memory>
#include <string_view>

#include "id_photo/algo_skin.h"
#include "id_photo/chain_stage.h"
#include "id_photo/face_region.h"
#include "id_photo/skin_weighted_copy.h"
#include "platform/graphics/material.h"
#include "platform/scene/component.h"

namespace vesk {
class CommandBuffer;
class Mesh;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Skin smoothing and toning stage: one blit of the picture through SoftSkinMaterial,
// fed with the small bilateral and blurred copies, the face mask, the skin analysis and
// the host's strengths.
class IDPhotoSoftSkin : public vesk::Component, public ChainStage {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/SoftSkin";

  IDPhotoSoftSkin();
  ~IDPhotoSoftSkin() override;

  // Made from kShaderName when the component is created; owned by the stage.
  std::unique_ptr<vesk::Material> SoftSkinMaterial;

  // The five strengths back to 0.
  void Reset();
  void Prepare(vesk::Texture* inputTex, vesk::Texture* bilateralTexture, vesk::Texture* guassTexture,
               float blurWidth);
  // `skinWeighted`: the bilateral copy weighted by this mask (SkinWeightedCopy), when the
  // caller has made it for several stages; otherwise the stage makes its own.
  void SetFaceMaskTexture(vesk::Texture* faceMaskTexture, vesk::Texture* skinWeighted = nullptr);
  // The part of the picture (uv, from the bottom left) the face mask can cover: only it is
  // drawn through the material, the rest of the output is a plain copy. Empty: all of it.
  void SetFaceRegion(const vesk::Rect& uvRegion);
  // The bounds of a face mesh (canvas pixels, origin at the picture's centre) in the uv of
  // a width x height picture.
  static vesk::Rect FaceRegion(const vesk::Mesh& faceMesh, int width, int height);
  void SetALGOParames(const VeskCommomAlgo::SkinHueAndAvgStruct& avgSkin,
                      const VeskCommomAlgo::SkinColorAdjustStruct& adjustSkinColor);
  // Sets the float property `name` (already a property name, e.g. "_LinerOpacity").
  void SetSoftSkinValue(std::string_view name, float value);
  // Records one blit of InputTex into OutputTex through the material (a plain copy
  // when the shader is unavailable, so the pipeline still carries the picture).
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex, vesk::RenderTexture* OutputTex);
  void Cleanup();

  // In the chain: the source smoothed.
  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

 private:
  // The bilateral copy with the mask's skin weight, for the shader's disc of taps: the
  // one given, else the stage's own.
  void UpdateSkinWeights(vesk::Texture* given = nullptr);
  vesk::Rect faceRegion_;
  SkinWeightedCopy skinWeighted_;
  PixelRegionCopy regionCopy_;
  int mainTexId_, maskTexId_, bilateralTexId_, skinBilateralTexId_, gassBlurTexId_, blurRadiusId_;
  int linerOpacityId_, skinWhiteId_, shapenId_, colorSkinAdjustId_, skinTemperatureId_;
  int avgSkinId_, avgYellowSkinId_, skinAdjustRId_, skinAdjustGId_, skinAdjustBId_;
};

}  // namespace VeskEditEngine::IDPhoto
