#include "brush/kal_line_brush.h"

namespace VeskEditEngine::Brush {

void KalLineBrush::Cleanup() {
  KalBrush::Cleanup();
  DashLine_DrawTimes = DashLine_IgnoreDrawTimes = 0;
  _dashLine_recordDrawTimes = _dashLine_recordIgnoreTimes = 0;
}

int KalLineBrush::Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) {
  if (tp == 0 || tp == 3) _dashLine_recordDrawTimes = _dashLine_recordIgnoreTimes = 0;
  return KalBrush::Paint(currentPosition, tp, firstNeedDraw);
}

void KalLineBrush::UpdateBrushConfigIfNeeded() {
  const vesk::Vector2 sprite{kStampSide, kStampSide};
  const float size = BrushSizeNormalized * BrushSizeRatio;
  if (brushConfig_ && brushConfig_->BrushSizeNormalized == size && brushConfig_->SpriteSizeOrg == sprite) return;
  brushConfig_.emplace(_targetTextureSize.x, _targetTextureSize.y, sprite.x, sprite.y, size, PaintIntervalRatio,
                       BrushDisplaySizeRatio, BrushSizeCalculateMode, EnableEdgeDetect);
}

// The stroke loop asks once per candidate stamp, so the dash pattern counts candidates.
bool KalLineBrush::DrawPointIsValid(vesk::Vector2 p) const {
  if (!KalBrush::DrawPointIsValid(p)) return false;
  if (LineBrushMode == KalLineBrushMode::NormalLine) return true;
  return AutoDrawableDashLineLogic();
}

bool KalLineBrush::AutoDrawableDashLineLogic() const {
  if (DashLine_DrawTimes == 0 || DashLine_IgnoreDrawTimes == 0) return true;
  if (_dashLine_recordDrawTimes < DashLine_DrawTimes) {
    ++_dashLine_recordDrawTimes;
    return true;
  }
  // The gap ends on the call after the ignore counter has passed its setting, and that
  // call skips too: a setting of 10 leaves a gap of 12 stamps.
  if (DashLine_IgnoreDrawTimes < _dashLine_recordIgnoreTimes) {
    _dashLine_recordDrawTimes = _dashLine_recordIgnoreTimes = 0;
  } else {
    ++_dashLine_recordIgnoreTimes;
  }
  return false;
}

}  // namespace VeskEditEngine::Brush
