#include "id_photo/id_photo_makeup_stage.h"

#include "face_model/vesk_face_feature.h"
#include "makeup/id_photo_makeup.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoMakeupStage::IDPhotoMakeupStage(IDPhotoMakeup& makeup) : makeup_(makeup) {}

IDPhotoMakeupStage::~IDPhotoMakeupStage() = default;

bool IDPhotoMakeupStage::Prepare(int width, int height, vesk::Texture* guassBlurTexture, vesk::Mesh* faceMesh,
                                 const VeskFaceFeature& faceData, float halfFarClipPlane) {
  unchanged_ = std::make_unique<vesk::RenderTexture>(width, height);
  unchanged_->name = "IP_MakeupUnchanged";
  if (!unchanged_->Create()) {
    VeskLogger::LogError("IDPhotoMakeupStage: no room for the picture without makeup; makeup stays off");
    unchanged_.reset();
    return false;
  }
  makeup_.Prepare(unchanged_.get(), guassBlurTexture, faceMesh, faceData, halfFarClipPlane);
  MarkChanged();
  return true;
}

void IDPhotoMakeupStage::Cleanup() {
  makeup_.Cleanup();
  unchanged_.reset();
}

ChainStage::Declaration IDPhotoMakeupStage::Declare() const {
  return {"makeup", {ChainImage::Smoothed}, {ChainImage::MadeUp}};
}

void IDPhotoMakeupStage::Record(vesk::CommandBuffer& commands, const ChainTextures& textures) {
  vesk::Texture* smoothed = textures.Read(ChainImage::Smoothed);
  vesk::RenderTexture* madeUp = textures.Write(ChainImage::MadeUp);
  if (!unchanged_ || makeup_.enabledItems() == 0) {
    commands.Blit(smoothed, madeUp);
    return;
  }
  commands.Blit(smoothed, unchanged_.get());
  commands.Blit(unchanged_.get(), madeUp);
  // The items draw over the made-up picture, the complexion reading the unchanged copy.
  makeup_.DrawItems(commands, madeUp);
}

}  // namespace VeskEditEngine::IDPhoto
