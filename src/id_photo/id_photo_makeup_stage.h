#pragma once

#include "id_photo/chain_stage.h"

namespace VeskEditEngine::IDPhoto {

class IDPhotoMakeup;

// Style makeup in the chain: the smoothed picture with the complexion and the makeup
// items drawn over it through the face mesh. The makeup component itself stays a
// template component with its own controller; this is its place in the chain. Its
// settings change through IDPhotoMain, which marks this stage changed.
class IDPhotoMakeupStage final : public ChainStage {
 public:
  explicit IDPhotoMakeupStage(IDPhotoMakeup& makeup) : makeup_(makeup) {}

  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

 private:
  IDPhotoMakeup& makeup_;
};

}  // namespace VeskEditEngine::IDPhoto
