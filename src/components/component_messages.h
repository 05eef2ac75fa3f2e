#pragma once

#include <functional>
#include <string_view>

#include "platform/math/vector.h"

namespace vesk {
class RenderTexture;
}

namespace VeskEditEngine::Components {

class EditComponentHost;

// The host messages that belong to the active edit component: undo and redo, the ID-photo
// operations and the brush operations. Each parses its argument and hands it on when the
// active component has the interface it needs (asked through the component host):
//   - ID-photo messages write their log line first and otherwise do nothing without one;
//   - undo, redo and brush messages raise InterfaceCastError without one.
// Malformed fields raise ParseError, as every host message does.
class ComponentMessages {
 public:
  // Turns normalised screen coordinates into normalised canvas coordinates.
  using ScreenToCanvas = std::function<vesk::Vector2(vesk::Vector2)>;

  ComponentMessages(const EditComponentHost& host, ScreenToCanvas screenToCanvas);

  void MoveNext();
  void MovePrevious();

  void SetRenderingParams(std::string_view args);
  void SetStrengthWithMode(std::string_view args);
  void CancelStyleMakeup();
  void SetBackgroundMaskTexture(std::string_view texInfo);
  void SetChangeBackground(std::string_view args);
  void ChangeMakeup(std::string_view args);
  void ShowBrushMask(std::string_view arg);
  void CancleSticker();
  void UpdateStickerTransformation(std::string_view args);
  void ResetBrushMaskToNormalState(std::string_view args);
  void OnBrushTouchPositionChanged(std::string_view args);
  void RequestFinalTexture(std::string_view value);
  void ResetToPreviewTexture(std::string_view value);
  void ClearBrush();
  // Not a host message: the face mask, once it is drawn, for a component that uses it.
  void SetFaceMaskTexture(vesk::RenderTexture* tex);

  void SetBrush(std::string_view para);
  void SetCurrentBrushMode(std::string_view str);
  void SetBrushEffectIntensity(std::string_view str);
  void SetBrushColor(std::string_view str);
  void SetBrushMaskHighlightColor(std::string_view color);
  void ResetBrushMask();

 private:
  const EditComponentHost& host_;
  ScreenToCanvas screenToCanvas_;
};

}  // namespace VeskEditEngine::Components
