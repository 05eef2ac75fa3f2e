#pragma once

#include <string>

#include "brush/basic_brush_mode.h"
#include "platform/math/color.h"

namespace VeskEditEngine::BasicBrush {

// The brush operations of a brush-capable edit component.
class IBasicBrushControl {
 public:
  virtual ~IBasicBrushControl() = default;

  virtual void SetCurrentBrushMode(BasicBrushMode brushMode, bool isEnterBrushMode) = 0;
  // `size` is a fraction of the picture width.
  virtual void SetBrushSize(BasicBrushMode brushMode, float size) = 0;
  // The brush parameter string.
  virtual void SetBrush(const std::string& para) = 0;
  virtual void SetBrushEffectIntensity(float v) = 0;
  virtual void SetBrushColor(vesk::Color brushColor) = 0;
  virtual void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) = 0;
  virtual void ResetBrushMask() = 0;
};

}  // namespace VeskEditEngine::BasicBrush
