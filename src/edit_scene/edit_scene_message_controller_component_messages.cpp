// Messages that belong to the active edit component: the component host's forwarding
// decides by what the component offers.
#include "edit_scene/edit_scene_message_controller.h"

namespace VeskEditEngine::Message {

// These step through the active component's own changes; the main edit history is reached through
// MainMoveNext and MainMovePrevious, which go to history_ instead.
void EditSceneMessageController::MoveNext() { componentMessages_.MoveNext(); }
void EditSceneMessageController::MovePrevious() { componentMessages_.MovePrevious(); }
void EditSceneMessageController::CancelStyleMakeup() { componentMessages_.CancelStyleMakeup(); }
void EditSceneMessageController::CancleSticker() { componentMessages_.CancleSticker(); }
void EditSceneMessageController::ClearBrush() { componentMessages_.ClearBrush(); }
void EditSceneMessageController::ResetBrushMask() { componentMessages_.ResetBrushMask(); }

// The text is passed on unparsed, here and in the methods below. An exception raised while it is
// handled leaves through this method to the caller, because nothing here catches it.
void EditSceneMessageController::SetRenderingParams(std::string_view args) {
  componentMessages_.SetRenderingParams(args);
}
void EditSceneMessageController::SetStrengthWithMode(std::string_view args) {
  componentMessages_.SetStrengthWithMode(args);
}
void EditSceneMessageController::SetBackgroundMaskTexture(std::string_view texInfo) {
  componentMessages_.SetBackgroundMaskTexture(texInfo);
}
void EditSceneMessageController::SetChangeBackground(std::string_view args) {
  componentMessages_.SetChangeBackground(args);
}
void EditSceneMessageController::ChangeMakeup(std::string_view args) { componentMessages_.ChangeMakeup(args); }
void EditSceneMessageController::ShowBrushMask(std::string_view arg) { componentMessages_.ShowBrushMask(arg); }
void EditSceneMessageController::UpdateStickerTransformation(std::string_view args) {
  componentMessages_.UpdateStickerTransformation(args);
}
void EditSceneMessageController::ResetBrushMaskToNormalState(std::string_view args) {
  componentMessages_.ResetBrushMaskToNormalState(args);
}
// Screen points can be turned into canvas coordinates on the far side: the constructor gave
// componentMessages_ a callback into canvas_ for this, which asks for normalized points. The
// conversion therefore follows the canvas as it stands when the callback runs, not as it was at
// construction.
void EditSceneMessageController::OnBrushTouchPositionChanged(std::string_view args) {
  componentMessages_.OnBrushTouchPositionChanged(args);
}
// Not to be confused with RequestFinalRenderedTexture: this one is answered through
// componentMessages_, whereas the other produces the picture that becomes the working image.
void EditSceneMessageController::RequestFinalTexture(std::string_view value) {
  componentMessages_.RequestFinalTexture(value);
}
void EditSceneMessageController::ResetToPreviewTexture(std::string_view value) {
  componentMessages_.ResetToPreviewTexture(value);
}
void EditSceneMessageController::SetBrush(std::string_view para) { componentMessages_.SetBrush(para); }
void EditSceneMessageController::SetCurrentBrushMode(std::string_view str) {
  componentMessages_.SetCurrentBrushMode(str);
}
void EditSceneMessageController::SetBrushEffectIntensity(std::string_view str) {
  componentMessages_.SetBrushEffectIntensity(str);
}
void EditSceneMessageController::SetBrushColor(std::string_view str) { componentMessages_.SetBrushColor(str); }
void EditSceneMessageController::SetBrushMaskHighlightColor(std::string_view color) {
  componentMessages_.SetBrushMaskHighlightColor(color);
}

}  // namespace VeskEditEngine::Message
