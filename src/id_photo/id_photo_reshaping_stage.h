#pragma once

#include "id_photo/chain_stage.h"

namespace VeskEditEngine::IDPhoto {

class IDPhotoDeformation;

// Face reshaping in the chain: the retouched picture and the person mask, warped the same
// way by the reshaping stage's mesh. With every setting at 0, or without a usable face, it
// would only copy both: the chain then passes them through.
class IDPhotoReshapingStage final : public ChainStage {
 public:
  explicit IDPhotoReshapingStage(IDPhotoDeformation& deformation) : deformation_(deformation) {}

  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;
  bool IsNeutral() const override;

 private:
  IDPhotoDeformation& deformation_;
};

}  // namespace VeskEditEngine::IDPhoto
