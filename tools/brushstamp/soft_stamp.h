#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/io/image.h"

// The soft round stamp of the mask brush, "Common/Textures/Brush/brush_tex_soft": white,
// with its coverage in alpha. With r the distance of a pixel centre from the stamp centre
// over half the side (1 at the middle of each edge),
//
//   coverage(r) = 1                          for r <= kSoftStampCore
//               = 1 - smoothstep(core, 1, r) between
//               = 0                          for r >= 1
//
// so a solid core of 40 % of the radius fades with zero slope at both ends (no visible
// ring) to nothing at the inscribed circle; the corners are empty.
namespace brushstamp {

constexpr int kSoftStampSize = 128;
constexpr float kSoftStampCore = 0.4f;

inline float SoftStampCoverage(float r) {
  const float t = std::clamp((r - kSoftStampCore) / (1 - kSoftStampCore), 0.0f, 1.0f);
  return 1 - t * t * (3 - 2 * t);
}

inline vesk::Image SoftStamp(int size = kSoftStampSize) {
  vesk::Image image;
  image.width = image.height = size;
  image.rgba.resize(size_t(size) * size * 4);
  const float half = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
      uint8_t* p = &image.rgba[(size_t(y) * size + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * SoftStampCoverage(r)));
    }
  }
  return image;
}

}  // namespace brushstamp
