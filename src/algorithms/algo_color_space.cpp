/*
 * Converts between 8-bit RGB and whole-number HSV through floats scaled to 0..1. RgbToHsv derives
 * hue from the largest channel; HsvToRgb splits the hue circle into six 60-degree sectors and
 * sends every non-grey result through wrapChannel to make bytes. Both directions truncate, so a
 * round trip need not return the exact colour.
 */
#include "algorithms/algo_color_space.h"

#include <algorithm>
#include <cmath>

namespace VeskCommomAlgo {
namespace {

// Channel * 255 wrapped into 0..255 by steps of 255, then truncated to a byte.
uint8_t wrapChannel(float channel) {
  float value = channel * 255.0f;
  // Far out-of-range values (only from absurd S or V) are brought near first, so the
  // stepping below stays short.
  if (value > 255.0f * 4) value -= 255.0f * std::floor(value / 255.0f - 1);
  if (value < -255.0f * 4) value += 255.0f * std::floor(-value / 255.0f - 1);
  while (value > 255.0f) value -= 255.0f;
  while (value < 0.0f) value += 255.0f;
  return static_cast<uint8_t>(value);
}

}  // namespace

HSVColor ALGO_ColorSpace::RgbToHsv(vesk::Color32 rgb) {
  const float r = rgb.r / 255.0f, g = rgb.g / 255.0f, b = rgb.b / 255.0f;
  const float min = std::min(std::min(r, g), b);
  const float max = std::max(std::max(r, g), b);
  float hue = 0;
  const float d = max - min;
  // Grey would divide by zero here, so its hue stays 0. Pure red also stays at 0, since neither
  // red branch accepts g == b.
  if (max != min) {
    if (g > b && max == r) hue = (g - b) * 60 / d;
    else if (g < b && max == r) hue = (g - b) * 60 / d + 360;
    else if (max == g) hue = (b - r) * 60 / d + 120;
    else if (max == b) hue = (r - g) * 60 / d + 240;
  }
  const float s = max == 0 ? 0 : d / max * 255;
  return {static_cast<int32_t>(hue), static_cast<int32_t>(s), static_cast<int32_t>(max * 255)};
}

vesk::Color32 ALGO_ColorSpace::HsvToRgb(HSVColor hsv) {
  if (hsv.S == 0) {
    const auto grey = static_cast<uint8_t>(hsv.V & 0xFF);
    return {grey, grey, grey, 255};
  }
  // 360 would land in sector 6, which has no case, so it is folded to 359.
  const int32_t hue = hsv.H == 360 ? 359 : hsv.H;
  const float h = hue / 60.0f;
  const int sector = static_cast<int>(h);
  const float f = h - sector;
  const float s = hsv.S / 255.0f, v = hsv.V / 255.0f;
  // H 90, S 255, V 255 gives sector 1 and f 0.5, so q is 0.5 and the result is (127, 255, 0).
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  return {wrapChannel(r), wrapChannel(g), wrapChannel(b), 255};
}

}  // namespace VeskCommomAlgo
