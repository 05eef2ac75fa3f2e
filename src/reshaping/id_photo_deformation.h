#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "history/auto_cached_loader.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"
#include "reshaping/deformation_child_component.h"
#include "reshaping/deformation_type.h"
#include "reshaping/face_deformation_para.h"

namespace vesk {
class CommandBuffer;
class Material;
class Mesh;
class RenderTargetSet;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The face-reshaping stage of the ID-photo chain. Host settings ("xiaolian",
// "yandaxiao", ...) become floats of the warp material; Repaint records the warp of the
// picture and, through a second component whose material has "_Mode" 1, the same warp of
// the person mask.
//
// A point table that does not decode or lacks what the mesh needs, or a face too small or
// degenerate for a warp, makes the stage a pass-through (copies), with one log line at
// preparation. Non-finite setting values are logged and change nothing.
class IDPhotoDeformation : public vesk::Component {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/Deformation";
  // The warp shader's passes: the moving mesh, and the plain copy around it; then both
  // again drawing the picture and the person mask at once, into two targets.
  static constexpr int kWarpPass = 0;
  static constexpr int kSurroundPass = 1;
  static constexpr int kWarpBothPass = 2;
  static constexpr int kSurroundBothPass = 3;
  static constexpr std::string_view kDeformationAssetPath = "data/VeskEditEngine/IDPhoto/DeformationAsset.txt";

  IDPhotoDeformation();
  ~IDPhotoDeformation() override;

  std::vector<vesk::Material*> mats;
  // The reshaping point table text (the built-in one unless replaced before Prepare).
  std::string DeformationAsset;
  std::unique_ptr<vesk::Material> DeforamtionMaterial;
  std::unique_ptr<DeformationChildComponent> deformationFaceMaskComponent;
  std::unique_ptr<DeformationChildComponent> currentDeformationChildComponent;
  vesk::Vector2 imageSize;
  FaceDeformationParaDict faceDeformationParaDict;
  vesk::Matrix4x4 drawMeshMatrix{std::array<float, 16>{}};  // zero until Prepare
  std::unique_ptr<Common::AutoCachedLoader<std::string, int>> shaderPropertyidLoader;
  bool needMergeFaceComponentsEffect = false;
  std::vector<std::string> hasDeformationKey;

  void Prepare(vesk::Vector2 imageSize, const VeskFaceFeature& faceData, vesk::Mesh* baseMesh,
               vesk::Texture* Mask_1, vesk::Texture* Mask_2, vesk::Texture* Mask_3);
  void SetDeformationValue(const std::string& name, float val);
  void SetDeformationParam(DeformationType type, float value);
  static std::string_view DeformationTypeToShaderPropertyName(DeformationType type);
  void Reset();
  // Records the warp into outputTex and photoMaskOutput, then copies the warped picture
  // back into inputTex, so both hold it.
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* inputTex, vesk::RenderTexture* outputTex,
               vesk::RenderTexture* photoMaskInput, vesk::RenderTexture* photoMaskOutput);
  // The warp alone: `output` gets the warped `input` whole (a copy when there is no warp),
  // `maskOutput` the warped `maskInput` when both are there. Picture and mask of one size
  // are drawn in one pass into both targets.
  void RecordWarp(vesk::CommandBuffer& commandBuffer, vesk::Texture* input, vesk::RenderTexture* output,
                  vesk::Texture* maskInput, vesk::RenderTexture* maskOutput);
  void RepaintPhotoMask(vesk::CommandBuffer& commandBuffer, vesk::Material* DeformationMaterial,
                        vesk::Texture* photoMaskInput, vesk::RenderTexture* photoMaskOutput);
  void Cleanup();
  static FaceDeformationParaDict DecodeAdjustStr(std::string_view str);
  void OnCurrentDeformationChildComponentChanged(DeformationChildComponent* last, DeformationChildComponent* current);

  // Prepared with a face the warp can use: Repaint draws the warp, not copies.
  bool warps() const;
  // It warps and some setting is away from 0.
  bool moves() const;

 private:
  bool DrawWarpTogether(vesk::CommandBuffer& commandBuffer, vesk::Texture* input, vesk::RenderTexture* output,
                        vesk::Texture* maskInput, vesk::RenderTexture* maskOutput);
  bool DrawWarp(vesk::CommandBuffer& commandBuffer, DeformationChildComponent* component, vesk::Texture* input,
                vesk::RenderTexture* output);
  void SetFloat(vesk::Material& material, std::string_view name, float value);

  // The picture's and the mask's targets of the last list that drew both at once.
  std::unique_ptr<vesk::RenderTargetSet> bothTargets_;
};

}  // namespace VeskEditEngine::IDPhoto
