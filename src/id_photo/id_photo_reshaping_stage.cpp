/*
 * Connects the face warp to the chain: declares the images it works on and forwards recording and
 * the neutral check to the deformation, keeping no state itself.
 */
#include "id_photo/id_photo_reshaping_stage.h"

#include "reshaping/id_photo_deformation.h"

namespace VeskEditEngine::IDPhoto {

ChainStage::Declaration IDPhotoReshapingStage::Declare() const {
  return {"reshaping", {ChainImage::Retouched, ChainImage::PersonMask}, {ChainImage::Warped, ChainImage::WarpedMask}};
}

void IDPhotoReshapingStage::Record(vesk::CommandBuffer& commands, const ChainTextures& textures) {
  // Uses exactly the four images Declare() lists, so change both together; each input is followed
  // by its output.
  deformation_.RecordWarp(commands, textures.Read(ChainImage::Retouched), textures.Write(ChainImage::Warped),
                          textures.Read(ChainImage::PersonMask), textures.Write(ChainImage::WarpedMask));
}

bool IDPhotoReshapingStage::IsNeutral() const { return !deformation_.moves(); }

}  // namespace VeskEditEngine::IDPhoto
