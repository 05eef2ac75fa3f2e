#pragma once

#include <memory>

#include "id_photo/chain_stage.h"
#include "id_photo/face_region.h"
#include "platform/math/vector.h"

namespace vesk {
class Mesh;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine {
class VeskFaceFeature;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoMakeup;

// Style makeup in the chain: the enabled makeup items drawn over the smoothed picture, in
// its target. The items sample "the face without makeup" from a texture they are given
// once, when their packages load; so the stage keeps a copy of its own of the smoothed
// picture under the face, which also lets it take its items off again when it runs on
// its own. Without an enabled item it draws nothing.
class IDPhotoMakeupStage final : public ChainStage {
 public:
  explicit IDPhotoMakeupStage(IDPhotoMakeup& makeup);
  ~IDPhotoMakeupStage() override;

  // Prepares the makeup on a picture-size copy that is made when an item is first
  // enabled (logged, makeup not drawn, when it cannot be).
  void Prepare(int width, int height, vesk::Texture* guassBlurTexture, vesk::Mesh* faceMesh,
               const VeskFaceFeature& faceData, float halfFarClipPlane);
  void Cleanup();

  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

 private:
  // Whether enabled items are to be drawn; makes the copy they read when needed.
  bool ItemsToDraw();

  IDPhotoMakeup& makeup_;
  std::unique_ptr<vesk::RenderTexture> unchanged_;  // the smoothed picture under the face
  vesk::Rect face_;                                 // pixels the items may draw over
  PixelRegionCopy regionCopy_;
  bool drewItems_ = false;                          // the target holds items of the last run
};

}  // namespace VeskEditEngine::IDPhoto
