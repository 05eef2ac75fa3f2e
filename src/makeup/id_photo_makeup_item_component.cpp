/*
 * Holds the materials, matrices and opacity of one makeup item and fills them from a package.
 * GenerateFaceMaterial has to run first, since it makes the single record the other methods work
 * on. LoadAssetBunlde then fetches a package through the shared control, and
 * InitMakeupItemWithBundle copies its layers onto the item's materials. Before drawing, the eye
 * types take the eye openness and the pupil item its two matrices; the renderer reads the results
 * through the two getters.
 */
#include "makeup/id_photo_makeup_item_component.h"

#include <stdexcept>

#include "face_model/id_photo_common.h"
#include "makeup/id_photo_makeup.h"
#include "makeup/id_photo_makeup_bundle_assets_control.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoMakeupItemComponent::IDPhotoMakeupItemComponent(MakeupType EditMakeupType, IDPhotoMakeup* owner,
                                                       IDPhotoMakeupBundleAssetsControl* bundleAssetsControl,
                                                       float posZ_)
    : currentMaekupType(EditMakeupType), posZ(posZ_), owner_(owner), bundleAssetsControl_(bundleAssetsControl) {
  const int type = int(EditMakeupType);
  ComputeClipFactor(IDPhotoCommon::GetFullSizeWithType(type), IDPhotoCommon::GetCropOffsetWithType(type), true);
  // With an owner the layer lies at half its far clip plane; posZ_ counts here only without one.
  // The pupil matrices use posZ in either case.
  defaultMatrix = vesk::Matrix4x4::Translate({0, 0, owner ? owner->halfFarClipPlane : posZ_});
}

IDPhotoMakeupItemComponent::~IDPhotoMakeupItemComponent() = default;

// Takes o as left, top, width and height in pixels of the canvas F, with top measured downwards. F
// = (1000, 800) and o = (100, 200, 500, 400) give (0.1, 0.25, 2, 2), where 0.25 is (800 - 400 -
// 200) / 800. Width and height must not be zero, as they are divisors.
void IDPhotoMakeupItemComponent::ComputeClipFactor(vesk::Vector2 F, vesk::Vector4 o, bool isInit) {
  // The region's bottom-left corner in 0..1 canvas coordinates, then canvas over region size.
  cropOffset = {o.x / F.x, (F.y - o.w - o.y) / F.y, F.x / o.z, F.y / o.w};
  fullSize = F;
  // The initial region is kept as the default for packages that bring no config of their own.
  if (isInit) {
    defaultFullSize = F;
    defaultCropOffset = cropOffset;
  }
}

void IDPhotoMakeupItemComponent::GenerateFaceMaterial() {
  MakeupItemData.clear();
  MakeupItemData.emplace_back();
  auto& record = MakeupItemData[0];
  record.Enable = false;
  if (currentMaekupType == MakeupType::EyeBall) {
    // One matrix for each eye. The zero scale hides both pupils until SetMeitongMatrixs places
    // them.
    record.Matrixs.assign(2, vesk::Matrix4x4::Scale({0, 0, 0}));
    // Each material is a copy, so a package can change its shader without touching the owner's
    // base material.
    for (int i = 0; i < 2; ++i) record.Mats.push_back(std::make_unique<vesk::Material>(*owner_->BaseMakeupMaterial));
    return;
  }
  record.Matrixs = {defaultMatrix};
  if (currentMaekupType == MakeupType::Complexion) {
    auto m = std::make_unique<vesk::Material>(*owner_->ComplexionMaterial);
    // The complexion gets the mask right away; other types get it when a package is applied.
    m->SetTexture("_MaskTex", owner_->faceMaskTexture.get());
    record.Mats.push_back(std::move(m));
  } else {
    record.Mats.push_back(std::make_unique<vesk::Material>(*owner_->BaseMakeupMaterial));
  }
}

void IDPhotoMakeupItemComponent::LoadAssetBunlde(const std::string& path, Completion onCompleted, bool isReuse,
                                                 bool async) {
  // An empty path returns without calling onCompleted, so a caller must not wait for an answer.
  if (path.empty()) return;
  // The callback holds a bare this, so the item has to stay alive as long as the control may still
  // answer.
  bundleAssetsControl_->GetMakeupAsset(
      path, async, isReuse, [this, path, onCompleted = std::move(onCompleted)](const MakeupObject* asset) {
        if (asset == nullptr) {
          VeskLogger::Log("==========> [注意]  异步加载资源，人脸索引" + std::to_string(faceIndex) + ",类型:" +
                          MakeupTypeName(currentMaekupType) + "的Asset为空");
        }
        // Recorded even when nothing came, since ReleaseAsset does nothing while the path is
        // empty.
        if (!MakeupItemData.empty()) MakeupItemData[0].currentPath = path;
        if (onCompleted) onCompleted(asset);
      });
}

void IDPhotoMakeupItemComponent::InitMakeupItemWithBundle(const MakeupObject& asset) {
  const MakeupObject* mats = asset.Child("Mats");
  if (mats == nullptr) throw std::runtime_error("the makeup object has no \"Mats\" child");
  if (mats->config) {
    ComputeClipFactor(mats->config->FullSize, mats->config->CropOffset, false);
  } else {
    // Goes back to the defaults, because the package applied before may have set a region of its
    // own.
    fullSize = defaultFullSize;
    cropOffset = defaultCropOffset;
  }
  std::vector<vesk::Material*> list;
  // The order of the children decides which material each layer lands in. A child without a
  // material is passed on as null and refused in SetMatsParamWithBundle.
  for (const MakeupObject& child : mats->children) list.push_back(child.sharedMaterial);
  SetMatsParamWithBundle(list);
}

void IDPhotoMakeupItemComponent::SetMatsParamWithBundle(const std::vector<vesk::Material*>& list) {
  auto& record = MakeupItemData.at(0);
  for (size_t i = 0; i < list.size(); ++i) {
    // The pupil item has two materials and the other types one, so a third or a second layer
    // throws. The test runs layer by layer: layers before the failing one have already been
    // applied.
    if (i >= record.Mats.size()) {
      throw std::runtime_error("the package has more layers than the " + MakeupTypeName(currentMaekupType) +
                               " item has materials");
    }
    const vesk::Material* src = list[i];
    vesk::Material& dst = *record.Mats[i];
    if (src == nullptr) throw std::runtime_error("a package layer has no material");
    // Comes before the properties, because the test for "_MaskTex" on dst further down is about
    // the new shader.
    dst.SetShader(src->shader());
    dst.name = src->name;
    dst.SetMainTexture(src->mainTexture());
    dst.SetTexture("_OrgTex", owner_->InputTex.get());
    // The region computed by ComputeClipFactor replaces the package's own value.
    if (src->HasProperty("_ClipRect")) dst.SetVector("_ClipRect", cropOffset);
    // Slots the package material lacks are skipped and keep what dst had.
    for (const char* name : {"_MainTex1", "_MainTex2", "_MainTex3", "_MainTex4", "_MainTex5"}) {
      if (!src->HasProperty(name)) continue;
      dst.SetTexture(name, src->GetTexture(name));
      dst.SetTextureOffset(name, src->GetTextureOffset(name));
    }
    if (src->HasProperty("_MakeupColor2")) dst.SetColor("_MakeupColor2", src->GetColor("_MakeupColor2"));
    if (src->HasProperty("_Saturate")) dst.SetFloat("_Saturate", src->GetFloat("_Saturate"));
    if (src->HasProperty("_LipMode")) dst.SetInt("_LipMode", src->GetInt("_LipMode"));
    if (src->HasProperty("_ReflectTex")) dst.SetTexture("_ReflectTex", src->GetTexture("_ReflectTex"));
    // Every item shader that keeps itself to a face region reads the face mask, not only
    // the pupil lens.
    if (currentMaekupType == MakeupType::EyeBall || dst.HasProperty("_MaskTex")) {
      dst.SetTexture("_MaskTex", owner_->faceMaskTexture.get());
    }
    dst.SetInt("_Mode", 1);
    // Carries over the strength set earlier, so a package that finishes loading late appears at
    // the current opacity.
    dst.SetFloat("_MakeupOpacity", record.currentOpacity);
  }
}

// Takes the makeup off but leaves Enable, the matrices and the recorded path as they are.
void IDPhotoMakeupItemComponent::Reset() {
  if (MakeupItemData.empty()) return;
  auto& record = MakeupItemData[0];
  record.currentOpacity = 0;
  // The complexion keeps its shader and is hidden by zero opacity and the removal of its skin
  // texture; the other types return to the base shader.
  if (currentMaekupType == MakeupType::Complexion) {
    record.Mats[0]->SetFloat("_MakeupOpacity", 0);
    record.Mats[0]->SetTexture("_ColorSkinTex", nullptr);
    return;
  }
  for (auto& m : record.Mats) {
    m->SetShader(owner_->BaseMakeupMaterial->shader());
    m->name = owner_->BaseMakeupMaterial->name;
  }
}

void IDPhotoMakeupItemComponent::ReleaseAsset() {
  if (MakeupItemData.empty() || MakeupItemData[0].currentPath.empty()) return;
  // This empties the whole shared control, so packages loaded for other items go as well and their
  // waiting requests are answered with null.
  bundleAssetsControl_->ReleaseAllMaekupAsset();
  MakeupItemData[0].currentPath.clear();
}

void IDPhotoMakeupItemComponent::EnableMakeupItem(bool isEnable) {
  if (!MakeupItemData.empty()) MakeupItemData[0].Enable = isEnable;
}

void IDPhotoMakeupItemComponent::UpdateMakeupItemOpacity(float realOpacity) {
  if (MakeupItemData.empty()) return;
  // Stored as well as applied, because SetMatsParamWithBundle reads it when the next package
  // arrives.
  MakeupItemData[0].currentOpacity = realOpacity;
  SetMaterialOpacity(0, realOpacity);
}

// fIndex picks a record, not a layer. GenerateFaceMaterial makes one record, so a value other than
// 0 throws.
void IDPhotoMakeupItemComponent::SetMaterialOpacity(int fIndex, float opacity) {
  auto& mats = MakeupItemData.at(size_t(fIndex)).Mats;
  if (mats.empty()) return;
  mats[0]->SetFloat("_MakeupOpacity", opacity);
  // The ornament strength is set on the first material alone; the second takes just the makeup
  // opacity.
  if (mats[0]->HasProperty("_OrnamentOpacity")) mats[0]->SetFloat("_OrnamentOpacity", opacity);
  if (mats.size() > 1) mats[1]->SetFloat("_MakeupOpacity", opacity);
}

void IDPhotoMakeupItemComponent::SetMakeupDataBefroeRendering(int /*faceIndex*/, const VeskFaceFeature& faceData) {
  if (currentMaekupType != MakeupType::Eyelash && currentMaekupType != MakeupType::Eyeline &&
      currentMaekupType != MakeupType::EyeBall) {
    return;
  }
  // Both eyes travel in one vector, x and y, and each material gets the same pair.
  const vesk::Vector4 openness{faceData.EyeOpenFactor.x, faceData.EyeOpenFactor.y, 0, 0};
  auto& mats = MakeupItemData.at(0).Mats;
  for (size_t i = 0; i < mats.size() && i < 2; ++i) mats[i]->SetVector("_DynamicStrength", openness);
}

vesk::Matrix4x4 IDPhotoMakeupItemComponent::CalMeitongMatrixs(float headRoll, vesk::Vector2 point,
                                                              float headWidthRatio) const {
  // The scale grows in step with the head width: a ratio of 335.6645 gives 48, twice that gives
  // 96.
  const float s = headWidthRatio / 335.6645f * 48.0f;
  // The roll comes in radians and is turned into degrees, so 0.7853982 becomes 45.
  return vesk::Matrix4x4::TRS({point.x, point.y, posZ}, vesk::Quaternion::AroundZ(headRoll / 3.1415927f * 180.0f),
                              {s, s, 1});
}

void IDPhotoMakeupItemComponent::SetMeitongMatrixs(int /*faceIndex*/, float headWidthRatio, float headRoll,
                                                   vesk::Vector2 leftEyeBallPoint, vesk::Vector2 rightEyeBallPoint) {
  // Fit for the pupil item alone: other types hold one matrix, so at(1) would throw after the
  // first had been overwritten.
  auto& matrices = MakeupItemData.at(0).Matrixs;
  matrices.at(0) = CalMeitongMatrixs(headRoll, leftEyeBallPoint, headWidthRatio);
  matrices.at(1) = CalMeitongMatrixs(headRoll, rightEyeBallPoint, headWidthRatio);
}

// The reference points into the record and ends with the next GenerateFaceMaterial or Cleanup.
const std::vector<std::unique_ptr<vesk::Material>>& IDPhotoMakeupItemComponent::GetMaterialWithFaceIndex(
    int faceIndex_) const {
  return MakeupItemData.at(size_t(faceIndex_)).Mats;
}

const std::vector<vesk::Matrix4x4>& IDPhotoMakeupItemComponent::GetMatrixWithFaceIndex(int faceIndex_) const {
  return MakeupItemData.at(size_t(faceIndex_)).Matrixs;
}

// Afterwards Reset, ReleaseAsset, EnableMakeupItem and UpdateMakeupItemOpacity do nothing, while
// the getters throw until GenerateFaceMaterial runs again.
void IDPhotoMakeupItemComponent::Cleanup() { MakeupItemData.clear(); }

}  // namespace VeskEditEngine::IDPhoto
