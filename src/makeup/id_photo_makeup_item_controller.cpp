/*
 * Turns the host's style text into loaded makeup items and records their drawing. Prepare builds
 * one item per makeup type and measures the head and pupils for the lenses. SetStyleMakeup then
 * parses the text and starts the loads, whose answers come back through Completed, which sets up
 * the items and switches them on. The render methods draw the items that are enabled. A request
 * number ties each answer to its style, so after Reset, CleanUp or a newer style the earlier
 * answers are ignored.
 */
#include "makeup/id_photo_makeup_item_controller.h"

#include <cmath>
#include <stdexcept>

#include "algorithms/extension_methold.h"
#include "algorithms/parse_error.h"
#include "algorithms/text_pieces.h"
#include "makeup/id_photo_makeup.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

namespace {
// Later entries are recorded after earlier ones, so reordering changes the picture. Complexion is
// listed so that Item can find it, but ComplexionRendering draws it separately.
constexpr MakeupType kQueueOrder[] = {MakeupType::Complexion, MakeupType::FaceTArea, MakeupType::FaceBlusher,
                                      MakeupType::Lip,        MakeupType::EyeBall,   MakeupType::EyeShadow,
                                      MakeupType::Eyeline,    MakeupType::Eyelash,   MakeupType::Eyebrow};
}

IDPhotoMakeupItemController::IDPhotoMakeupItemController() = default;
// CleanUp may already have been called by then: the queue is empty and the assets control null, so
// there is nothing left to release.
IDPhotoMakeupItemController::~IDPhotoMakeupItemController() { CleanUp(); }

void IDPhotoMakeupItemController::Prepare(IDPhotoMakeup* owner_, const VeskFaceFeature& faceData) {
  owner = owner_;
  // Each item is handed a raw pointer to this control, so it has to exist before the items are
  // built.
  bundleAssetsControl = std::make_unique<IDPhotoMakeupBundleAssetsControl>();
  makeupRenderQueue.clear();
  for (MakeupType type : kQueueOrder) {
    makeupRenderQueue.emplace_back(type, std::make_unique<IDPhotoMakeupItemComponent>(
                                             type, owner, bundleAssetsControl.get(), owner->halfFarClipPlane));
  }
  PrepareMeitongInfos(faceData);
  for (auto& [type, item] : makeupRenderQueue) item->GenerateFaceMaterial();
}

void IDPhotoMakeupItemController::PrepareMeitongInfos(const VeskFaceFeature& faceData) {
  const auto& p = faceData.OrgPoints;
  if (p.size() < 106) return;  // no pupils to place lenses on; the quads stay empty
  // Distance between points 0 and 32, in the coordinates of OrgPoints: (100, 200) and (400, 600)
  // give 500.
  headWidthRatio = std::hypot(p[0].x - p[32].x, p[0].y - p[32].y);
  leftEyeBallPoint = p[104];
  rightEyeBallPoint = p[105];
}

void IDPhotoMakeupItemController::CheckFaceIndexChange(int32_t faceIndex) {
  // currentFaceIndex starts at -100, so a first call with index 0 still reaches the items.
  if (faceIndex == currentFaceIndex) return;
  VeskLogger::Log("==========> 人脸索引发生变化,切换至当前人脸索引:" + std::to_string(faceIndex));
  for (auto& [type, item] : makeupRenderQueue) item->faceIndex = faceIndex;
  currentFaceIndex = faceIndex;
}

// Null before Prepare and after CleanUp, when the queue is empty.
IDPhotoMakeupItemComponent* IDPhotoMakeupItemController::Item(MakeupType type) const {
  for (const auto& [t, item] : makeupRenderQueue) {
    if (t == type) return item.get();
  }
  return nullptr;
}

int IDPhotoMakeupItemController::enabledCount() const {
  int n = 0;
  for (const auto& [t, item] : makeupRenderQueue) n += item->enabled() ? 1 : 0;
  return n;
}

void IDPhotoMakeupItemController::SetStyleMakeup(int32_t faceIndex, const std::string& configInfos,
                                                 std::function<void()> callback) {
  VeskLogger::LogError("==========> [美妆] 设置美妆：" + configInfos);
  if (configInfos.empty()) {
    VeskLogger::LogError("==========> [错误] 设置风格妆粉配置信息为空");
    return;
  }
  // Without Prepare the queue is empty, and Item would return null in the load loop below.
  if (!bundleAssetsControl) throw std::logic_error("IDPhotoMakeupItemController: not prepared");
  CheckFaceIndexChange(faceIndex);
  loadIndex = 0;

  // Every entry is read before the first load starts, so a malformed one stops the
  // request without leaving half a style loading.
  std::vector<std::pair<std::string, MakeupType>> entries;
  for (std::string_view entry : Common::TextPieces(configInfos, '|')) {
    const Common::TextPieces pieces(entry, ',');
    // An entry must have exactly two pieces: "lip.zip,4" goes on, while "lip.zip" or "lip.zip,4,1"
    // is skipped without failing the others.
    if (pieces.count() != 2) continue;
    const int32_t type = Common::ExtensionMethold::intValue(pieces.at(1));
    if (type <= 0) {
      VeskLogger::LogError("==========> [错误] 美妆type无效" + std::to_string(type));
      continue;
    }
    if (type > kLastMakeupItemType) {
      throw Common::ParseError(entry, "makeup package path,type 1..9", "no makeup item of that type");
    }
    // LoadAssetBunlde never completes for an empty path, so counting such an entry would keep the
    // callback from ever running.
    if (pieces.at(0).empty()) continue;
    entries.emplace_back(std::string(pieces.at(0)), MakeupType(type));
  }

  // From here on, Completed drops answers that carry an older number. This comes before the early
  // return, so a style with no usable entries also supersedes one that is still loading.
  const uint64_t request = ++request_;
  // The total is fixed before any load starts, so an answer that arrives while the loop is still
  // running cannot be taken for the last one.
  const size_t expected = entries.size();
  if (expected == 0) {
    if (callback) callback();
    return;
  }
  // The completions share one callback object, which lives until the last of them is released.
  auto shared = std::make_shared<std::function<void()>>(std::move(callback));
  for (const auto& [path, type] : entries) {
    Item(type)->LoadAssetBunlde(
        path,
        [this, request, expected, type = type, path = path, shared](const MakeupObject* asset) {
          Completed(request, expected, type, path, asset, *shared);
        },
        false, true);
  }
}

void IDPhotoMakeupItemController::Completed(uint64_t request, size_t expected, MakeupType type,
                                            const std::string& path, const MakeupObject* asset,
                                            const std::function<void()>& callback) {
  if (request != request_) return;  // a newer style request is in charge
  // Failures count too: with three accepted entries of which one fails to load, the count still
  // reaches 3 and the callback runs. The request check has to stay ahead of this, or answers for
  // an older style would fill up the new style's count.
  loadIndex += 1;
  IDPhotoMakeupItemComponent* item = Item(type);
  if (asset == nullptr) {
    VeskLogger::LogError("==========> [错误] 加载风格妆Assetbundle 失败 " + path);
  } else if (type == MakeupType::Complexion) {
    complexionLutTex = nullptr;
    const MakeupObject* mats = asset->Child("Mats");
    const vesk::Material* layer =
        mats && !mats->children.empty() ? mats->children.front().sharedMaterial : nullptr;
    // Complexion takes only the main texture of the package's first layer. The material stays the
    // item's own and gets the owner's input picture and face mask beside it. The cast gives null
    // for a texture that is not a Texture2D.
    if (layer != nullptr) {
      complexionLutTex = dynamic_cast<vesk::Texture2D*>(layer->mainTexture());
      vesk::Material& m = *item->MakeupItemData.at(0).Mats.at(0);
      m.SetMainTexture(owner->InputTex.get());
      m.SetTexture("_MaskTex", owner->faceMaskTexture.get());
      m.SetTexture("_ColorSkinTex", complexionLutTex.get());
    } else {
      VeskLogger::LogError("==========> [错误] 肤色Lut为空 ");
    }
    item->EnableMakeupItem(true);
  } else {
    // An exception from a malformed package must not leave this method, or the check at the end
    // would be skipped and the callback lost.
    try {
      item->InitMakeupItemWithBundle(*asset);
      item->EnableMakeupItem(true);
    } catch (const std::exception& e) {
      VeskLogger::LogError("IDPhotoMakeupItemController: package " + path + " is malformed (" + e.what() +
                           "); the item stays off");
    }
  }
  if (size_t(loadIndex) == expected && callback) callback();
}

// The items are put back on face 0 first, the face that both render methods draw.
void IDPhotoMakeupItemController::UpdateMakeupItemOpacity(float realOpacity) {
  CheckFaceIndexChange(0);
  for (auto& [type, item] : makeupRenderQueue) item->UpdateMakeupItemOpacity(realOpacity);
}

// The request number changes before the assets are released, so loads that the release answers
// with nothing are dropped in Completed and do not run the old callback.
void IDPhotoMakeupItemController::Reset() {
  CheckFaceIndexChange(0);
  ++request_;  // loads still in flight belong to a style that is gone
  for (auto& [type, item] : makeupRenderQueue) {
    item->Reset();
    item->ReleaseAsset();
    item->EnableMakeupItem(false);
  }
  // Items whose loads had not landed yet hold no path; their packages go too.
  if (bundleAssetsControl) bundleAssetsControl->ReleaseAllMaekupAsset();
}

void IDPhotoMakeupItemController::ComplexionRendering(vesk::CommandBuffer& makeupCB) {
  IDPhotoMakeupItemComponent* item = Item(MakeupType::Complexion);
  vesk::Mesh* mesh = owner ? owner->faceMesh.get() : nullptr;
  if (item == nullptr || !item->enabled() || mesh == nullptr) return;
  makeupCB.DrawMesh(mesh, item->GetMatrixWithFaceIndex(0)[0], item->GetMaterialWithFaceIndex(0)[0].get());
}

void IDPhotoMakeupItemController::MakeupRendering(vesk::CommandBuffer& makeupCB) {
  vesk::Mesh* mesh = owner ? owner->faceMesh.get() : nullptr;
  if (mesh == nullptr) return;
  const VeskFaceFeature& faceData = owner->faceData;
  for (auto& [type, item] : makeupRenderQueue) {
    if (type == MakeupType::Complexion || !item->enabled()) continue;
    item->SetMakeupDataBefroeRendering(0, faceData);
    const auto& M = item->GetMaterialWithFaceIndex(0);
    switch (type) {
      case MakeupType::EyeBall: {
        // The pupil points were measured once in Prepare, while the head roll is read at each
        // drawing. CalMeitongMatrixs takes roll and width in the opposite order, and as both are
        // floats a swap would still compile.
        item->SetMeitongMatrixs(0, headWidthRatio, faceData.FaceState.headRoll, leftEyeBallPoint, rightEyeBallPoint);
        const auto& T = item->GetMatrixWithFaceIndex(0);
        // Index 0 is the left eye and 1 the right, for matrices and materials alike. The lenses
        // are placed by matrix on the owner's default mesh, not on the face mesh.
        makeupCB.DrawMesh(owner->defaultMesh.get(), T[0], M[0].get());
        makeupCB.DrawMesh(owner->defaultMesh.get(), T[1], M[1].get());
        break;
      }
      case MakeupType::Lip:
        // Bound at each drawing, so the material follows the owner's present textures, and only
        // where the property exists.
        if (M[0]->HasProperty("_GassTex")) M[0]->SetTexture("_GassTex", owner->guassBlurTexture.get());
        if (M[0]->HasProperty("_MaskTex")) M[0]->SetTexture("_MaskTex", owner->faceMaskTexture.get());
        makeupCB.DrawMesh(mesh, item->GetMatrixWithFaceIndex(0)[0], M[0].get());
        break;
      case MakeupType::FaceBlusher:
        // Two identical draws apply the blusher layer twice; merging them would change what is
        // recorded.
        makeupCB.DrawMesh(mesh, item->GetMatrixWithFaceIndex(0)[0], M[0].get());
        makeupCB.DrawMesh(mesh, item->GetMatrixWithFaceIndex(0)[0], M[0].get());
        break;
      default:
        makeupCB.DrawMesh(mesh, item->GetMatrixWithFaceIndex(0)[0], M[0].get());
        break;
    }
  }
}

void IDPhotoMakeupItemController::CleanUp() {
  for (auto& [type, item] : makeupRenderQueue) item->Cleanup();
  ++request_;
  // Released while the items still exist: loads in flight answer them (with nothing).
  if (bundleAssetsControl) bundleAssetsControl->ReleaseAllMaekupAsset();
  // The items hold raw pointers to the control, so they are destroyed before it.
  makeupRenderQueue.clear();
  bundleAssetsControl.reset();
}

}  // namespace VeskEditEngine::IDPhoto
