#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "makeup/makeup_bundle.h"
#include "makeup/makeup_type.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace vesk {
class Material;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoMakeup;
class IDPhotoMakeupBundleAssetsControl;

// One face's state of a makeup item.
struct MakeupItemData {
  bool Enable = false;
  std::string currentPath;  // empty: no package
  float currentOpacity = 0;
  std::vector<std::unique_ptr<vesk::Material>> Mats;  // one; two for EyeBall (left, right)
  std::vector<vesk::Matrix4x4> Matrixs;
};

// One makeup item: its materials (taken over from a package), where they are drawn, and
// how its package textures map onto the face mesh's canonical layout ("_ClipRect").
class IDPhotoMakeupItemComponent {
 public:
  using Completion = std::function<void(const MakeupObject*)>;

  IDPhotoMakeupItemComponent(MakeupType EditMakeupType, IDPhotoMakeup* owner,
                             IDPhotoMakeupBundleAssetsControl* bundleAssetsControl, float posZ);
  ~IDPhotoMakeupItemComponent();

  std::vector<IDPhoto::MakeupItemData> MakeupItemData;
  MakeupType currentMaekupType;
  vesk::Vector2 fullSize{1, 1}, defaultFullSize{0, 0};
  vesk::Vector4 cropOffset{0, 0, 1, 1}, defaultCropOffset{0, 0, 0, 0};
  float posZ = 0;
  int faceIndex = 0;
  vesk::Matrix4x4 defaultMatrix = vesk::Matrix4x4::identity();

  void GenerateFaceMaterial();
  void ComputeClipFactor(vesk::Vector2 fullSize, vesk::Vector4 offsetInfo, bool isInit);
  // An empty path does nothing (and never completes).
  void LoadAssetBunlde(const std::string& path, Completion onCompleted, bool isReuse, bool async);
  // Throws std::runtime_error for a makeup object without "Mats" or with more layers than
  // the item has materials (the layers before the surplus one are taken over).
  void InitMakeupItemWithBundle(const MakeupObject& asset);
  void SetMatsParamWithBundle(const std::vector<vesk::Material*>& list);
  void Reset();
  void ReleaseAsset();
  void EnableMakeupItem(bool isEnable);
  void UpdateMakeupItemOpacity(float realOpacity);
  void SetMaterialOpacity(int fIndex, float opacity);
  void SetMakeupDataBefroeRendering(int faceIndex, const VeskFaceFeature& faceData);
  void SetMeitongMatrixs(int faceIndex, float headWidthRatio, float headRoll, vesk::Vector2 leftEyeBallPoint,
                         vesk::Vector2 rightEyeBallPoint);
  vesk::Matrix4x4 CalMeitongMatrixs(float headRoll, vesk::Vector2 point, float headWidthRatio) const;
  const std::vector<std::unique_ptr<vesk::Material>>& GetMaterialWithFaceIndex(int faceIndex) const;
  const std::vector<vesk::Matrix4x4>& GetMatrixWithFaceIndex(int faceIndex) const;
  void Cleanup();

  bool enabled() const { return !MakeupItemData.empty() && MakeupItemData[0].Enable; }

 private:
  IDPhotoMakeup* owner_;
  IDPhotoMakeupBundleAssetsControl* bundleAssetsControl_;
};

}  // namespace VeskEditEngine::IDPhoto
