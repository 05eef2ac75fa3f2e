// IDPhotoMain: the brush operations, handed to the mask brush.
#include <string>

#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_mask_brush.h"

namespace VeskEditEngine::IDPhoto {

vesk::RenderTexture* IDPhotoMain::brushMask() const { return maskBrush ? maskBrush->BrushMask() : nullptr; }

BasicBrush::BasicBrushMode IDPhotoMain::brushMode() const {
  return maskBrush ? maskBrush->currentBrushMode() : BasicBrush::BasicBrushMode::None;
}

// Keeps the flag and hands it to the background stage through ShowBrushMaskInChain. No repaint
// flag is set here, unlike in the sticker operations, which switch the same display and then ask
// for a repaint.
void IDPhotoMain::ShowBrushMask(bool isShow) {
  if (!RequirePipeline("ShowBrushMask")) return;
  isShowBrushMask = isShow;
  ShowBrushMaskInChain(isShow);
}

// The pipeline check comes first so that a call made too early goes through RequirePipeline under
// its own name; a missing brush is passed over in silence. WatchBrushMask follows because clearing
// repaints the mask.
void IDPhotoMain::ClearBrush() {
  if (!RequirePipeline("ClearBrush") || !maskBrush) return;
  maskBrush->ClearBrush();
  WatchBrushMask();
}

void IDPhotoMain::ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep) {
  if (!RequirePipeline("ResetBrushMaskToNormalState") || !maskBrush) return;
  maskBrush->ResetBrushMaskToNormalState(isSaveCurrentBrushStep);
}

void IDPhotoMain::OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) {
  if (!RequirePipeline("OnBrushTouchPositionChanged") || !maskBrush) return;
  maskBrush->OnBrushTouchPositionChanged(v1, touchPhase);
  WatchBrushMask();
}

void IDPhotoMain::SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool isEnterBrushMode) {
  if (!RequirePipeline("SetCurrentBrushMode") || !maskBrush) return;
  maskBrush->SetCurrentBrushMode(brushMode, isEnterBrushMode);
}

void IDPhotoMain::SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) {
  if (!RequirePipeline("SetBrushSize") || !maskBrush) return;
  maskBrush->SetBrushSize(brushMode, size);
}

// These three have no effect on the ID-photo brush.
void IDPhotoMain::SetBrush(const std::string&) {}
void IDPhotoMain::SetBrushColor(vesk::Color) {}
void IDPhotoMain::ResetBrushMask() {}

void IDPhotoMain::SetBrushEffectIntensity(float v) {
  if (!RequirePipeline("SetBrushEffectIntensity") || !maskBrush) return;
  maskBrush->SetBrushEffectIntensity(v);
}

// Needs no pipeline: the brush only stores the two colours, so they may be set before the
// preparation.
void IDPhotoMain::SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) {
  if (maskBrush) maskBrush->SetBrushMaskHighlightColor(normalModeColor, brushModeColor);
}

// A step forward or back can put another mask on show, so both moves end in WatchBrushMask, even
// when there was no step to go to.
void IDPhotoMain::MoveNext() {
  if (!maskBrush) return;
  maskBrush->MoveNext();
  WatchBrushMask();
}
void IDPhotoMain::MovePrevious() {
  if (!maskBrush) return;
  maskBrush->MovePrevious();
  WatchBrushMask();
}

// Puts BrushMaskChanged off to the end of the frame instead of running it inside the touch or step
// call; brushWatched_ goes along as the marker of a wait already under way.
void IDPhotoMain::WatchBrushMask() {
  OnceAtEndOfFrame(brushWatched_, "IDPhotoMain.BrushMaskDrawn", [this] { BrushMaskChanged(); });
}
// False without a brush. Asking also writes a log line in the brush, so these are not silent
// queries.
bool IDPhotoMain::CanMoveNext() { return maskBrush && maskBrush->CanMoveNext(); }
bool IDPhotoMain::CanMovePrevious() { return maskBrush && maskBrush->CanMovePrevious(); }

}  // namespace VeskEditEngine::IDPhoto
