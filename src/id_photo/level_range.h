#pragma once

#include <cstdint>
#include <span>

#include "platform/math/color.h"

namespace vesk {
class Texture;
}

namespace VeskEditEngine::IDPhoto {

// Tonal range of a picture: per channel the rounded-up mean of its darkest and brightest
// 1 % of pixels. The A pair holds the levels of the luminance, not of alpha.
struct LevelRange {
  int32_t MinR = 0, MaxR = 255;
  int32_t MinG = 0, MaxG = 255;
  int32_t MinB = 0, MaxB = 255;
  int32_t MinA = 0, MaxA = 255;

  // The four minima (maxima) / 255 as (r, g, b, luminance).
  vesk::Color MinRGBA() const;
  vesk::Color MaxRGBA() const;

  bool operator==(const LevelRange&) const = default;
};

// The levels of `pixels` (any order). Fewer than 10 pixels give the default range.
LevelRange LevelRangeFromPixels(std::span<const vesk::Color32> pixels);

// Measures `origTexture` on a copy at most `maxTextureWH` on its longer side, read back
// once. A texture that cannot be read gives the default range (a no-op stretch).
LevelRange CalculateLevelRange(vesk::Texture& origTexture, int maxTextureWH);

}  // namespace VeskEditEngine::IDPhoto
