#include "id_photo/id_photo_makeup_stage.h"

#include "makeup/id_photo_makeup.h"
#include "platform/graphics/command_buffer.h"

namespace VeskEditEngine::IDPhoto {

ChainStage::Declaration IDPhotoMakeupStage::Declare() const {
  return {"makeup", {ChainImage::Smoothed}, {ChainImage::MadeUp}};
}

void IDPhotoMakeupStage::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  // The items blend over what is there: they draw onto a copy of the smoothed picture,
  // which they also sample as the face without makeup ("_OrgTex", given at Prepare).
  vesk::RenderTexture* madeUp = t.Write(ChainImage::MadeUp);
  commands.Blit(t.Read(ChainImage::Smoothed), madeUp);
  commands.SetRenderTarget(madeUp);
  if (IDPhotoMakeupItemController* items = makeup_.MakeupItemController.get()) {
    items->ComplexionRendering(commands);
    items->MakeupRendering(commands);
  }
}

}  // namespace VeskEditEngine::IDPhoto
