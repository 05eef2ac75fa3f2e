#include "id_photo/id_photo_makeup_stage.h"

#include "face_model/vesk_face_feature.h"
#include "id_photo/face_region.h"
#include "makeup/id_photo_makeup.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoMakeupStage::IDPhotoMakeupStage(IDPhotoMakeup& makeup) : makeup_(makeup) {}

IDPhotoMakeupStage::~IDPhotoMakeupStage() = default;

void IDPhotoMakeupStage::Prepare(int width, int height, vesk::Texture* guassBlurTexture, vesk::Mesh* faceMesh,
                                 const VeskFaceFeature& faceData, float halfFarClipPlane) {
  drewItems_ = false;
  // Its memory is made when an item is first enabled: most pictures get no makeup.
  unchanged_ = std::make_unique<vesk::RenderTexture>(width, height);
  unchanged_->name = "IP_MakeupUnchanged";
  // The items draw through the face mesh; the margin covers their soft edges.
  constexpr int kMargin = 16;
  face_ = faceMesh != nullptr ? PixelsAround(FaceBoundsUV(*faceMesh, width, height), width, height, kMargin)
                              : vesk::Rect{};
  makeup_.Prepare(unchanged_.get(), guassBlurTexture, faceMesh, faceData, halfFarClipPlane);
  MarkChanged();
}

void IDPhotoMakeupStage::Cleanup() {
  makeup_.Cleanup();
  unchanged_.reset();
  drewItems_ = false;
}

ChainStage::Declaration IDPhotoMakeupStage::Declare() const {
  return {.name = "makeup", .reads = {ChainImage::Smoothed}, .writes = {ChainImage::MadeUp}, .inPlace = true};
}

bool IDPhotoMakeupStage::ItemsToDraw() {
  if (!unchanged_ || makeup_.enabledItems() == 0) return false;
  if (unchanged_->Create()) return true;
  VeskLogger::LogError("IDPhotoMakeupStage: no room for the picture without makeup; makeup not drawn");
  return false;
}

void IDPhotoMakeupStage::Record(vesk::CommandBuffer& commands, const ChainTextures& textures) {
  vesk::Texture* smoothed = textures.Read(ChainImage::Smoothed);
  vesk::RenderTexture* madeUp = textures.Write(ChainImage::MadeUp);
  const bool items = ItemsToDraw();
  if (smoothed != madeUp) {
    // A target of its own: the smoothed picture, then the items over it.
    commands.CopyTexture(smoothed, madeUp);
    if (items) {
      regionCopy_.Record(commands, smoothed, unchanged_.get(), face_);
      makeup_.DrawItems(commands, madeUp);
    }
    drewItems_ = false;
    return;
  }
  // In place. The target is the smoothed picture when it was just made or no items were
  // drawn over it; otherwise the copy under the face holds the smoothed picture.
  if (textures.Holds(ChainImage::Smoothed) || !drewItems_) {
    if (items) regionCopy_.Record(commands, madeUp, unchanged_.get(), face_);
  } else {
    regionCopy_.Record(commands, unchanged_.get(), madeUp, face_);  // the items of the last run off again
  }
  // The items draw over the made-up picture, the complexion reading the unchanged copy.
  if (items) makeup_.DrawItems(commands, madeUp);
  drewItems_ = items;
}

}  // namespace VeskEditEngine::IDPhoto
