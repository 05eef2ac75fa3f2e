#pragma once

#include <memory>

#include "id_photo/chain_stage.h"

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

// Style makeup in the chain: the smoothed picture with the enabled makeup items drawn over
// it. The items sample "the face without makeup" from a texture they are given once, when
// their packages load, while the chain may move the smoothed picture between targets; so
// the stage keeps a copy of its own that always holds the smoothed picture. Without an
// enabled item it is a plain copy.
class IDPhotoMakeupStage final : public ChainStage {
 public:
  explicit IDPhotoMakeupStage(IDPhotoMakeup& makeup);
  ~IDPhotoMakeupStage() override;

  // Makes the copy at the picture's size and prepares the makeup on it. False, logged,
  // when the copy cannot be made.
  bool Prepare(int width, int height, vesk::Texture* guassBlurTexture, vesk::Mesh* faceMesh,
               const VeskFaceFeature& faceData, float halfFarClipPlane);
  void Cleanup();

  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

 private:
  IDPhotoMakeup& makeup_;
  std::unique_ptr<vesk::RenderTexture> unchanged_;
};

}  // namespace VeskEditEngine::IDPhoto
