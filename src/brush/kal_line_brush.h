#pragma once

#include <cstdint>

#include "brush/kal_brush.h"

namespace VeskEditEngine::Brush {

// A line of flat stamps sized as if the stamp image were 128 x 128, whatever image the
// material holds. In DashLine mode it breaks the line into dashes by counting candidate
// stamps: DashLine_DrawTimes drawn, then a gap, then again; each press and each release
// starts a fresh dash.
class KalLineBrush : public KalBrush {
 public:
  static constexpr float kStampSide = 128;

  KalLineBrushMode LineBrushMode = KalLineBrushMode::NormalLine;
  int32_t DashLine_DrawTimes = 0;
  int32_t DashLine_IgnoreDrawTimes = 0;

  void Cleanup() override;
  int Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) override;
  // Whether the next candidate stamp of a dashed line is drawn; advances the counters.
  bool AutoDrawableDashLineLogic() const;

 protected:
  void UpdateBrushConfigIfNeeded() override;
  bool DrawPointIsValid(vesk::Vector2 realCoordsPoint) const override;

 private:
  // Advanced by the (const) point test, once per candidate stamp.
  mutable int32_t _dashLine_recordDrawTimes = 0;
  mutable int32_t _dashLine_recordIgnoreTimes = 0;
};

}  // namespace VeskEditEngine::Brush
