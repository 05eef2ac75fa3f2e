#pragma once

#include <cstdint>

#include "platform/math/color.h"

namespace VeskCommomAlgo {

// Hue in whole degrees (0..360), saturation and value 0..255.
struct HSVColor {
  int32_t H = 0;
  int32_t S = 0;
  int32_t V = 0;
  constexpr bool operator==(const HSVColor&) const = default;
};

// Integer HSV conversions used by the skin analysis.
class ALGO_ColorSpace {
 public:
  // Alpha is ignored; every component is truncated toward zero.
  static HSVColor RgbToHsv(vesk::Color32 rgb);
  // Alpha is 255. Hues outside 0..360 give black; channels out of range wrap by 255.
  static vesk::Color32 HsvToRgb(HSVColor hsv);
};

}  // namespace VeskCommomAlgo
