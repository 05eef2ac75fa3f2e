#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/io/image.h"

// The free-brush stamp images, drawn from formulas and a seeded hash so every run writes
// the same bytes. Coordinates are pixel centres; u, v run over -1..1 across the image.
namespace brushes {

// A repeatable value in [0, 1) for an integer lattice point.
inline float Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xffffff) / float(0x1000000);
}

// Smooth value noise at `x`, `y` in lattice units.
inline float Noise(float x, float y, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
  const float c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

using Shade = std::function<void(float u, float v, uint8_t* rgba)>;

inline vesk::Image Draw(int width, int height, const Shade& shade) {
  vesk::Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(size_t(width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      shade((x + 0.5f) / width * 2 - 1, (y + 0.5f) / height * 2 - 1, image.pixel(x, y));
    }
  }
  return image;
}

inline uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// White with coverage in alpha.
inline void White(uint8_t* p, float coverage) {
  p[0] = p[1] = p[2] = 255;
  p[3] = Byte(coverage);
}

// The hard round stamp: full coverage inside the inscribed circle, a one-pixel
// anti-aliased rim, nothing in the corners.
inline vesk::Image HardStamp(int size = 128) {
  const float pixel = 2.0f / size;
  return Draw(size, size, [pixel](float u, float v, uint8_t* p) {
    White(p, (1 - std::hypot(u, v)) / pixel + 0.5f);
  });
}

// An oil bristle stamp: a flat brush tip of parallel bristle streaks along x, each
// bristle its own strength, thinning out towards the tip and the sides.
inline vesk::Image BristleStamp(uint32_t seed, int width = 128, int height = 96) {
  return Draw(width, height, [seed, height](float u, float v, uint8_t* p) {
    const float streak = Noise(0.6f * (u + 1), (v + 1) * height / 6.0f, seed);
    const float body = std::clamp((1 - std::abs(v)) * 4, 0.0f, 1.0f) * std::clamp((1 - std::abs(u)) * 3, 0.0f, 1.0f);
    White(p, body * std::clamp(streak * 1.6f - 0.2f, 0.0f, 1.0f));
  });
}

// An impasto stamp (shape and relief as grey) and its paired alpha image (coverage as
// grey in an opaque picture), as the pastose brushes read them.
inline vesk::Image PastoseStamp(uint32_t seed, int size = 128) {
  return Draw(size, size, [seed](float u, float v, uint8_t* p) {
    const float ridge = 0.55f + 0.45f * Noise(3 * (u + 1), 12 * (v + 1), seed);
    p[0] = p[1] = p[2] = Byte(ridge);
    p[3] = 255;
  });
}
inline vesk::Image PastoseAlpha(uint32_t seed, int size = 128) {
  return Draw(size, size, [seed](float u, float v, uint8_t* p) {
    const float edge = 1 - std::pow(std::abs(u), 3.0f) - std::pow(std::abs(v), 2.0f);
    const float rough = 0.25f * (Noise(5 * (u + 1), 5 * (v + 1), seed + 7) - 0.5f);
    p[0] = p[1] = p[2] = Byte((edge + rough) * 4);
    p[3] = 255;
  });
}

// Sprites: a five-pointed star, a heart and a round dot, each in its own colour.
inline vesk::Image Sprite(int kind, int size = 96) {
  const float pixel = 2.0f / size;
  return Draw(size, size, [kind, pixel](float u, float v, uint8_t* p) {
    float inside = 0;  // signed distance-ish, positive inside
    float r = 1, g = 1, b = 1;
    if (kind == 0) {  // star
      const float a = std::atan2(v, u), d = std::hypot(u, v);
      const float k = std::cos(2.5f * a - 0.8f);
      inside = (0.55f + 0.4f * k * k * k * k) - d;
      r = 1, g = 0.82f, b = 0.2f;
    } else if (kind == 1) {  // heart
      const float x = u * 1.2f, y = v * 1.2f + 0.25f;
      const float q = x * x + y * y - 0.6f;
      inside = -(q * q * q - x * x * y * y * y) * 3;
      r = 0.95f, g = 0.25f, b = 0.4f;
    } else {  // dot
      inside = 0.8f - std::hypot(u, v);
      r = 0.3f, g = 0.65f, b = 1.0f;
    }
    p[0] = Byte(r), p[1] = Byte(g), p[2] = Byte(b);
    p[3] = Byte(inside / pixel + 0.5f);
  });
}

// The texture revealed by the texture-mask brush: soft diagonal stripes over a paper
// grain, in colour.
inline vesk::Image MaskTexture(int size = 256) {
  return Draw(size, size, [](float u, float v, uint8_t* p) {
    const float stripe = 0.5f + 0.5f * std::sin((u + v) * 9.0f);
    const float grain = Noise(24 * (u + 1), 24 * (v + 1), 11);
    p[0] = Byte(0.35f + 0.5f * stripe + 0.1f * grain);
    p[1] = Byte(0.25f + 0.3f * (1 - stripe) + 0.1f * grain);
    p[2] = Byte(0.55f + 0.35f * stripe);
    p[3] = 255;
  });
}

// A pen nib: an oval, slanted tip with a crisp rim.
inline vesk::Image PenNib(int size = 64) {
  const float pixel = 2.0f / size;
  return Draw(size, size, [pixel](float u, float v, uint8_t* p) {
    const float x = (u + v) * 0.7071f, y = (v - u) * 0.7071f;
    White(p, (1 - std::hypot(x, y * 2.2f)) / pixel + 0.5f);
  });
}

}  // namespace brushes
