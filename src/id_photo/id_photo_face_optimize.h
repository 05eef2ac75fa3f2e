#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "id_photo/algo_skin.h"
#include "id_photo/chain_stage.h"
#include "id_photo/face_region.h"
#include "id_photo/skin_weighted_copy.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/tracked.h"
#include "platform/math/matrix.h"
#include "platform/scene/component.h"

namespace vesk {
class CommandBuffer;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Local face retouching (teeth, spots, red veins, shine, highlight, shadow, eyes,
// nasolabial folds, eye-corner lines, eye bags, dark circles), drawn through the face
// mesh so only the face area is redrawn.
class IDPhotoFaceOptimize : public vesk::Component, public ChainStage {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/FaceOptimize";
  // The eleven strength properties, all reset together.
  static constexpr std::array<std::string_view, 11> kStrengthProperties = {
      "_whiteTooth", "_Smooth",      "_hongxuesi", "_quyouguang", "_HighLight", "_ShadowLight",
      "_shapenEye",  "_Falingwen",   "_Yuweiwen",  "_Yandai",     "_heiyanquan"};

  IDPhotoFaceOptimize();
  ~IDPhotoFaceOptimize() override;

  // The template material, made from kShaderName when the component is created.
  std::unique_ptr<vesk::Material> faceOptimizeMaterial;
  // One copy of the template, made at preparation; every setting and draw after that uses it.
  std::vector<std::unique_ptr<vesk::Material>> faceOptimizeMaterials;
  vesk::Matrix4x4 defaultMatrix = vesk::Matrix4x4::identity();
  VeskFaceFeature faceData;
  vesk::WeakRef<vesk::Mesh> faceMesh;

  void Prepare(vesk::Texture* guassBlurTexture, vesk::Texture* bilateralTexture, vesk::Mesh* faceMesh,
               const VeskFaceFeature& faceData, float halfFarClipPlane);
  // The eleven strengths of the copy back to 0.
  void Reset();
  // `skinWeighted`: the bilateral copy weighted by this mask (SkinWeightedCopy), when the
  // caller has made it for several stages; otherwise the stage makes its own.
  void SetFaceMaskTexture(vesk::Texture* faceMaskTexture, vesk::Texture* skinWeighted = nullptr);
  void SetALGOParames(const VeskCommomAlgo::SkinHueAndAvgStruct& avgSkin);
  void SetFaceOptimizeParames(std::string_view name, float value);
  // Records, into InputTex, the face mesh drawn with the copy whose main texture is mainTex:
  // the picture, or the window of it whose bottom-left pixel is `mainOrigin`.
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex, vesk::Texture* mainTex,
               vesk::Vector2 mainOrigin = {});
  // Destroys the copy.
  void Cleanup();

  // In the chain: the made-up picture with the face retouched over it, in place.
  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

 private:
  // The bilateral copy with the mask's skin weight, for the shader's rings: the one given,
  // else the stage's own.
  void UpdateSkinWeights(vesk::Texture* given = nullptr);
  // The made-up picture under the face (the mesh's bounds and a margin), kept for drawing
  // in place; made on first use.
  vesk::RenderTexture* KeptInput(int width, int height);
  std::unique_ptr<vesk::RenderTexture> keptInput_;
  bool keptValid_ = false;  // keptInput_ holds the input of the last run that drew
  PixelRegionCopy regionCopy_;
  SkinWeightedCopy skinWeighted_;

  // The copy when prepared, else the template (so settings before Prepare are not lost).
  vesk::Material* drawingMaterial() const;
};

}  // namespace VeskEditEngine::IDPhoto
