/*
 * Warps the face in a picture and, in step, its person mask. Prepare builds two components from
 * the landmarks and the point table, one for each image; setting values then go as floats to both
 * components' materials, and Repaint or RecordWarp puts the draws into a command buffer. Values
 * reach the materials only after a Prepare that built the components, and each Prepare forgets the
 * names set before. With no usable face or all floats at 0 the images are copied instead. Cleanup
 * drops the per-picture state but keeps the decoded table for the next Prepare.
 */
#include "reshaping/id_photo_deformation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "algorithms/parse_error.h"
#include "face_model/id_photo_common.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_set.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/resources.h"
#include "reshaping/deformation_settings.h"
#include "reshaping/reshape_budget.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoDeformation::IDPhotoDeformation()
    : DeforamtionMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))) {
  DeforamtionMaterial->name = "DeforamtionMaterial";
  // If the asset cannot be read the text stays empty, which decodes to an empty table without a
  // parse error.
  if (auto text = vesk::Resources::ReadText(kDeformationAssetPath)) DeformationAsset = std::move(*text);
}

IDPhotoDeformation::~IDPhotoDeformation() = default;

FaceDeformationParaDict IDPhotoDeformation::DecodeAdjustStr(std::string_view str) {
  return DecodeDeformationParas(str);
}

std::string_view IDPhotoDeformation::DeformationTypeToShaderPropertyName(DeformationType type) {
  return IDPhoto::DeformationTypeToShaderPropertyName(type);
}

void IDPhotoDeformation::Prepare(vesk::Vector2 size, const VeskFaceFeature& faceData, vesk::Mesh* baseMesh,
                                 vesk::Texture* Mask_1, vesk::Texture* Mask_2, vesk::Texture* Mask_3) {
  hasDeformationKey.clear();
  shaderPropertyidLoader = std::make_unique<Common::AutoCachedLoader<std::string, int>>(
      [](const std::string& name) { return vesk::Shader::PropertyToID(name); });
  imageSize = size;
  // The old components go before the first early return, so a Prepare that fails leaves none
  // behind and the stage only copies.
  currentDeformationChildComponent.reset();
  deformationFaceMaskComponent.reset();

  // The text is decoded only while the table is empty, so later pictures reuse it and a
  // DeformationAsset changed after a successful decode is not read.
  if (faceDeformationParaDict.empty()) {
    try {
      faceDeformationParaDict = DecodeAdjustStr(DeformationAsset);
    } catch (const Common::ParseError& e) {
      VeskLogger::LogError(std::string("IDPhotoDeformation: the reshaping point table does not read (") + e.what() +
                           "); reshaping is off, the picture passes unchanged");
      return;
    }
  }

  const float W = size.x, H = size.y;
  drawMeshMatrix = vesk::Matrix4x4::Translate({0, 0, 50}) * vesk::Matrix4x4::Scale({W, H, 0});

  const auto& org = faceData.OrgPoints;
  // Written as !(W > 0) so that a NaN size is refused as well as zero and negative ones, before
  // the divisions below.
  if (org.size() < 106 || !(W > 0) || !(H > 0)) {
    VeskLogger::LogWarning("IDPhotoDeformation: no usable face landmarks; reshaping is off for this picture");
    return;
  }
  std::vector<vesk::Vector2> points(org.size());
  // From pixels around the picture's centre to 0 .. 1 with y turned over. With W = 400 and H =
  // 600, the point (100, 150) becomes x = 0.25 + 0.5 = 0.75 and y = 1 - (0.25 + 0.5) = 0.25.
  for (size_t i = 0; i < org.size(); ++i) points[i] = {org[i].x / W + 0.5f, 1 - (org[i].y / H + 0.5f)};
  const std::vector<vesk::Vector2> E = IDPhotoCommon::ExtendsFacePoints(points, size, 0, true);

  // Holds a bare pointer to the loader, so these ids can be looked up only while
  // shaderPropertyidLoader keeps the object made above.
  ShaderPropertyIdLoader ids = [loader = shaderPropertyidLoader.get()](std::string_view name) {
    return loader->LoadResource(std::string(name));
  };
  try {
    currentDeformationChildComponent = std::make_unique<DeformationChildComponent>(
        ids, 0, size, *DeforamtionMaterial, baseMesh, E, faceDeformationParaDict, Mask_1, Mask_2, Mask_3, false);
    deformationFaceMaskComponent = std::make_unique<DeformationChildComponent>(
        ids, 0, size, *DeforamtionMaterial, baseMesh, E, faceDeformationParaDict, Mask_1, Mask_2, Mask_3, true);
  } catch (const std::invalid_argument& e) {
    // The first component may already stand when the second one throws, so both are dropped:
    // picture and mask warp together or not at all.
    currentDeformationChildComponent.reset();
    deformationFaceMaskComponent.reset();
    VeskLogger::LogError(std::string("IDPhotoDeformation: ") + e.what() +
                         "; reshaping is off, the picture passes unchanged");
    return;
  }
  if (!currentDeformationChildComponent->usable()) {
    VeskLogger::LogWarning("IDPhotoDeformation: the face is too small or degenerate for a warp mesh; "
                           "the picture is left unwarped");
  }
}

bool IDPhotoDeformation::warps() const {
  return currentDeformationChildComponent && deformationFaceMaskComponent &&
         currentDeformationChildComponent->usable() && DeforamtionMaterial->shader();
}

// Remembers the name for Reset, then lets the settings table pick type and value. A non-finite
// value returns before the name is noted; a name the table does not know is noted but sets no
// float.
void IDPhotoDeformation::SetDeformationValue(const std::string& name, float val) {
  if (!std::isfinite(val)) {
    VeskLogger::LogWarning("IDPhotoDeformation: reshaping value for " + name + " is not a finite number; ignored");
    return;
  }
  if (std::find(hasDeformationKey.begin(), hasDeformationKey.end(), name) == hasDeformationKey.end()) {
    hasDeformationKey.push_back(name);
  }
  if (const auto setting = DeformationSettingFor(name, val)) SetDeformationParam(setting->type, setting->value);
}

void IDPhotoDeformation::SetFloat(vesk::Material& material, std::string_view name, float value) {
  if (shaderPropertyidLoader) material.SetFloat(shaderPropertyidLoader->LoadResource(std::string(name)), value);
  else material.SetFloat(name, value);
}

// Writes the float that belongs to the type, after any helper floats a face or nose type brings
// along. The floats are overwritten, not added to, so where two settings reach the same one the
// later call wins.
void IDPhotoDeformation::SetDeformationParam(DeformationType type, float value) {
  if (!currentDeformationChildComponent) return;
  // The picture's and the mask's materials get the same numbers, so both warp alike.
  const auto set = [&](std::string_view property, float v) {
    SetFloat(*currentDeformationChildComponent->DeformationMaterial(), property, v);
    if (deformationFaceMaskComponent) SetFloat(*deformationFaceMaskComponent->DeformationMaterial(), property, v);
  };
  const auto faceType = [&](float mouth, float chin) {
    set("_Internal_Mouth_VerticalOffset_Intensity", mouth);
    set("_Internal_ChinDeformInfo_Intensity", chin);
    // Changes the outer value, which the final set writes to the shared face float. The arguments
    // were worked out before this, from the unscaled value: Face_Type_NvShen at 1 gives mouth 0.9,
    // chin -0.09 and then 0.72.
    value = 0.72f * value;
  };
  // Sets all four floats, zeros included, so nothing stays over from another of the nose types
  // that call it. Nose_Type_XiaoQiao at 1 gives tip 0.5, wing height 0, wing 0.5 and bridge 0.8.
  const auto noseType = [&](float tip, float wingHeight, float wing, float bridge) {
    set("_Nose_Tip_Length_Intensity", tip);
    set("_Nose_Wing_VerticalOffset_Intensity", wingHeight);
    set("_Internal_Nose_Wing_Intensity", wing);
    set("_Internal_Nose_BridgeWidth_Intensity", bridge);
  };
  switch (type) {
    case DeformationType::Face_Type_Normal: faceType(value, -0.1f * value); break;
    case DeformationType::Face_Type_YouYou:
    case DeformationType::Face_Type_ShaoNv: faceType(0.25f * value, -0.1f * value * 0.5f); break;
    case DeformationType::Face_Type_NvShen: faceType(0.9f * value, -0.1f * value * 0.9f); break;
    case DeformationType::Face_Type_GaoJi: faceType(0.5f * value, -0.1f * value * 0.3f); break;
    case DeformationType::Nose_Type_ShuiDi:
    case DeformationType::Nose_Type_YiShu: noseType(0.5f * value, 0.6f * value, 0, 0); break;
    case DeformationType::Nose_Type_XiLa: noseType(0, 0.6f * value, 0, 0); break;
    case DeformationType::Nose_Type_XiaoQiao: noseType(0.5f * value, 0, 0.5f * value, 0.8f * value); break;
    default: break;
  }
  const std::string_view property = DeformationTypeToShaderPropertyName(type);
  if (property.empty()) return;
  set(property, value);
}

// Sends 0 for each remembered name down the normal route, so the helper floats of face and nose
// types return to 0 too. It works on a copy because SetDeformationValue may append to the list.
void IDPhotoDeformation::Reset() {
  if (hasDeformationKey.empty()) return;
  const std::vector<std::string> names = hasDeformationKey;
  for (const std::string& name : names) SetDeformationValue(name, 0);
  hasDeformationKey.clear();
}

void IDPhotoDeformation::Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* inputTex,
                                 vesk::RenderTexture* outputTex, vesk::RenderTexture* photoMaskInput,
                                 vesk::RenderTexture* photoMaskOutput) {
  RecordWarp(commandBuffer, inputTex, outputTex, photoMaskInput, photoMaskOutput);
  // When nothing moves, the output is already a plain copy of the input, so copying back would
  // change nothing.
  if (moves()) commandBuffer.CopyTexture(outputTex, inputTex);
}

// Tries the single pass for both images first and falls back to one draw or copy for each. mats
// ends up with the materials of this recording: one after the joint pass, up to two otherwise.
void IDPhotoDeformation::RecordWarp(vesk::CommandBuffer& commandBuffer, vesk::Texture* input,
                                    vesk::RenderTexture* output, vesk::Texture* maskInput,
                                    vesk::RenderTexture* maskOutput) {
  mats.clear();
  if (DrawWarpTogether(commandBuffer, input, output, maskInput, maskOutput)) return;
  if (!DrawWarp(commandBuffer, currentDeformationChildComponent.get(), input, output)) {
    commandBuffer.CopyTexture(input, output);
  }
  RepaintPhotoMask(commandBuffer, nullptr, maskInput, maskOutput);
}

// Reads the picture's material only, which is enough because SetDeformationParam gives the mask's
// the same numbers.
bool IDPhotoDeformation::moves() const {
  if (!warps()) return false;
  const vesk::Material& M = *currentDeformationChildComponent->DeformationMaterial();
  return !ReshapeIsIdle([&](std::string_view property) { return M.GetFloat(property); });
}

// Picture and person mask of one size, warped in one pass into both targets: the mesh
// over the face and the plain surround around it, so every pixel of both is drawn once
// and the rasteriser runs once for the two. The picture's material draws both (the
// mask's holds the same numbers). False when the images differ in size or nothing would
// move: then each is drawn (or copied) on its own.
bool IDPhotoDeformation::DrawWarpTogether(vesk::CommandBuffer& commandBuffer, vesk::Texture* input,
                                          vesk::RenderTexture* output, vesk::Texture* maskInput,
                                          vesk::RenderTexture* maskOutput) {
  if (!input || !output || !maskInput || !maskOutput || !moves()) return false;
  vesk::Mesh* surround = currentDeformationChildComponent->SurroundMesh();
  if (!surround) return false;
  for (const vesk::Texture* t : {input, maskInput, static_cast<vesk::Texture*>(maskOutput)}) {
    if (t->width() != output->width() || t->height() != output->height()) return false;
  }
  // No texture may be read and drawn to in the same pass, and the two targets must be different;
  // such calls go the separate way.
  if (input == output || input == maskOutput || maskInput == output || maskInput == maskOutput ||
      output == maskOutput) {
    return false;
  }
  // An older list keeps naming its own set (and skips once that is gone) rather than
  // drawing into these targets.
  if (!bothTargets_ || !bothTargets_->Holds({output, maskOutput})) {
    bothTargets_ = std::make_unique<vesk::RenderTargetSet>(
        std::initializer_list<vesk::RenderTexture*>{output, maskOutput});
  }
  vesk::Material* M = currentDeformationChildComponent->DeformationMaterial();
  M->SetMainTexture(input);
  M->SetTexture("_PersonMaskTex", maskInput);
  currentDeformationChildComponent->UpdateMaterialArrayPara();
  commandBuffer.SetRenderTargets(bothTargets_.get());
  commandBuffer.DrawMesh(surround, drawMeshMatrix, M, 0, kSurroundBothPass);
  commandBuffer.DrawMesh(currentDeformationChildComponent->DeformationMesh(), drawMeshMatrix, M, 0, kWarpBothPass);
  mats.push_back(M);
  return true;
}

// The warp mesh over the face and the plain surround around it: every target pixel is
// drawn once, so the stage costs about one copy per image. False when nothing would move
// (the caller copies instead). `component` is null while the stage has no usable face.
bool IDPhotoDeformation::DrawWarp(vesk::CommandBuffer& commandBuffer, DeformationChildComponent* component,
                                  vesk::Texture* input, vesk::RenderTexture* output) {
  // moves() looks at the picture's component, so that one exists below even when `component` is
  // the mask's. In the draws the mask's component lends only its material; both meshes are the
  // picture's, which keeps the two warps alike.
  if (!component || !moves()) return false;
  vesk::Mesh* surround = currentDeformationChildComponent->SurroundMesh();
  vesk::Material* M = component->DeformationMaterial();
  M->SetMainTexture(input);
  component->UpdateMaterialArrayPara();
  if (surround) {
    commandBuffer.SetRenderTarget(output);
    commandBuffer.DrawMesh(surround, drawMeshMatrix, M, 0, kSurroundPass);
  } else {
    commandBuffer.CopyTexture(input, output);
  }
  commandBuffer.DrawMesh(currentDeformationChildComponent->DeformationMesh(), drawMeshMatrix, M, 0, kWarpPass);
  mats.push_back(M);
  return true;
}

void IDPhotoDeformation::RepaintPhotoMask(vesk::CommandBuffer& commandBuffer, vesk::Material*,
                                          vesk::Texture* photoMaskInput, vesk::RenderTexture* photoMaskOutput) {
  if (photoMaskInput == nullptr || photoMaskOutput == nullptr) return;
  if (!DrawWarp(commandBuffer, deformationFaceMaskComponent.get(), photoMaskInput, photoMaskOutput)) {
    commandBuffer.CopyTexture(photoMaskInput, photoMaskOutput);
  }
}

// DeforamtionMaterial, DeformationAsset and the decoded table survive, so the stage can be
// prepared again without reading the asset a second time.
void IDPhotoDeformation::Cleanup() {
  if (shaderPropertyidLoader) shaderPropertyidLoader->Cleanup(false);
  shaderPropertyidLoader.reset();
  drawMeshMatrix = vesk::Matrix4x4::identity();
  needMergeFaceComponentsEffect = false;
  if (currentDeformationChildComponent) currentDeformationChildComponent->Cleanup();
  if (deformationFaceMaskComponent) deformationFaceMaskComponent->Cleanup();
  currentDeformationChildComponent.reset();
  deformationFaceMaskComponent.reset();
  mats.clear();
  bothTargets_.reset();
  hasDeformationKey.clear();
  VeskLogger::Log("释放美型完成");
}

void IDPhotoDeformation::OnCurrentDeformationChildComponentChanged(DeformationChildComponent*,
                                                                   DeformationChildComponent*) {
  needMergeFaceComponentsEffect = true;
}

}  // namespace VeskEditEngine::IDPhoto
