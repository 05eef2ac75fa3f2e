// IDPhotoMain: the mask brush. The stroke engine and its step files are not part of this
// build, so the brush mask stays empty (black) and the history holds its one initial
// step: painting and undo log once that they are unavailable and change nothing.
#include <string>

#include "host_bridge/vesk_logger.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_main.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::IDPhoto {

void IDPhotoMain::ShowBrushMask(bool isShow) {
  if (!RequirePipeline("ShowBrushMask")) return;
  isShowBrushMask = isShow;
  ShowBrushMaskInChain(isShow);
}

void IDPhotoMain::ClearBrush() {
  if (!RequirePipeline("ClearBrush") || !brushEffectTexture) return;
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  vesk::Graphics::Blit(blackTexture_.get(), brushEffectTexture.get());
  chain_.InputChanged(ChainImage::BrushMask);
  if (chain_.Holds(ChainImage::Output)) RecordChanges(ChangeBackground);
}

void IDPhotoMain::ResetBrushMaskToNormalState(bool /*isSaveCurrentBrushStep*/) {
  if (!RequirePipeline("ResetBrushMaskToNormalState")) return;
  LogMissingStage(kMissingBrush);
}

void IDPhotoMain::OnBrushTouchPositionChanged(vesk::Vector2, int32_t) {
  if (!RequirePipeline("OnBrushTouchPositionChanged")) return;
  LogMissingStage(kMissingBrush);
}

void IDPhotoMain::SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool /*isEnterBrushMode*/) {
  if (!RequirePipeline("SetCurrentBrushMode")) return;
  currentBrushMode = brushMode;
}

void IDPhotoMain::SetBrushSize(BasicBrush::BasicBrushMode, float) {
  if (!RequirePipeline("SetBrushSize")) return;
  LogMissingStage(kMissingBrush);
}

// These three have no effect on the ID-photo brush.
void IDPhotoMain::SetBrush(const std::string&) {}
void IDPhotoMain::SetBrushColor(vesk::Color) {}
void IDPhotoMain::ResetBrushMask() {}

void IDPhotoMain::SetBrushEffectIntensity(float) {
  if (!RequirePipeline("SetBrushEffectIntensity")) return;
  LogMissingStage(kMissingBrush);
}

void IDPhotoMain::SetBrushMaskHighlightColor(vesk::Color, vesk::Color) {}

// One empty step: there is never anything to move to.
void IDPhotoMain::MoveNext() {}
void IDPhotoMain::MovePrevious() {}
bool IDPhotoMain::CanMoveNext() { return false; }
bool IDPhotoMain::CanMovePrevious() { return false; }

}  // namespace VeskEditEngine::IDPhoto
