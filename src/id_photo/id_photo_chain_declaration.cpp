#include "id_photo/id_photo_chain.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_final_composite.h"
#include "id_photo/id_photo_makeup_stage.h"
#include "id_photo/id_photo_reshaping_stage.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_stages.h"
#include "id_photo/id_photo_sticker.h"

namespace VeskEditEngine::IDPhoto {

void DeclareIDPhotoChain(IDPhotoChain& chain, const IDPhotoStages& stages, IDPhotoMakeupStage* makeup,
                         IDPhotoReshapingStage* reshaping, IDPhotoFinalComposite& finalComposite) {
  using enum ChainImage;
  chain.Add(*stages.SoftSkin);  // source -> smoothed
  if (makeup) chain.Add(*makeup);                                            // smoothed -> madeUp
  else chain.AddPassThrough("makeup", {Smoothed}, {MadeUp});
  chain.Add(*stages.FaceOptimize);                                           // madeUp -> retouched
  if (reshaping) chain.Add(*reshaping);                                      // retouched, personMask -> warped, warpedMask
  else chain.AddPassThrough("reshaping", {Retouched, PersonMask}, {Warped, WarpedMask});
  chain.Add(*stages.ChangeBackground);  // warped, warpedMask, brushMask -> background
  chain.Add(*stages.Sticker);           // background -> output, stickerMask
  chain.Add(finalComposite);            // output, warped, masks -> final
  chain.Keep(Output);                   // what the canvas shows
  chain.Keep(Final);                    // what a save reads back
  chain.MakeWhenDrawn(StickerMask);     // drawn only once a sticker shows
  chain.MakeWhenDrawn(Final);           // drawn only when a save asks for it
}

}  // namespace VeskEditEngine::IDPhoto
