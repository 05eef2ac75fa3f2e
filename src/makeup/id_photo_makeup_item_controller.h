#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "makeup/id_photo_makeup_bundle_assets_control.h"
#include "makeup/id_photo_makeup_item_component.h"
#include "makeup/makeup_type.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"

namespace vesk {
class CommandBuffer;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

class IDPhotoMakeup;

// The nine makeup items of a style: reads the host's style text, loads the packages,
// switches items on as they arrive, applies the strength and records the drawing.
class IDPhotoMakeupItemController {
 public:
  int32_t loadIndex = 0;
  float headWidthRatio = 0;
  vesk::Vector2 leftEyeBallPoint, rightEyeBallPoint;
  int32_t currentFaceIndex = -100;
  std::unique_ptr<IDPhotoMakeupBundleAssetsControl> bundleAssetsControl;
  // Also the drawing order.
  std::vector<std::pair<MakeupType, std::unique_ptr<IDPhotoMakeupItemComponent>>> makeupRenderQueue;
  IDPhotoMakeup* owner = nullptr;
  vesk::WeakRef<vesk::Texture> complexionLutTex;

  IDPhotoMakeupItemController();
  ~IDPhotoMakeupItemController();

  void Prepare(IDPhotoMakeup* owner, const VeskFaceFeature& faceData);
  // "path,type|path,type|...". `callback` runs once every accepted entry has been dealt
  // with (at once when there is none). A later request supersedes this one: completions
  // of older requests are dropped. A type above the last item fails the whole request
  // (Common::ParseError) before anything loads.
  void SetStyleMakeup(int32_t faceIndex, const std::string& configInfos, std::function<void()> callback);
  void UpdateMakeupItemOpacity(float realOpacity);
  void Reset();
  void ComplexionRendering(vesk::CommandBuffer& makeupCB);
  void MakeupRendering(vesk::CommandBuffer& makeupCB);
  void CleanUp();

  IDPhotoMakeupItemComponent* Item(MakeupType type) const;
  // Number of items that will draw.
  int enabledCount() const;

 private:
  void PrepareMeitongInfos(const VeskFaceFeature& faceData);
  void CheckFaceIndexChange(int32_t faceIndex);
  void Completed(uint64_t request, size_t expected, MakeupType type, const std::string& path,
                 const MakeupObject* asset, const std::function<void()>& callback);

  uint64_t request_ = 0;  // the style request now in charge
};

}  // namespace VeskEditEngine::IDPhoto
