/*
 * Draws meshes and blended masks into RGBA images for viewing. Mesh edges are scaled from texture
 * space to pixels and drawn as point samples that overwrite what is there, while the masks are
 * mixed per pixel in floating point and rounded at the end.
 */
#include "generator/review_image.h"

#include <algorithm>
#include <cmath>

namespace facemesh {

void DrawLine(vesk::Image& image, vesk::Vector2 a, vesk::Vector2 b, const uint8_t rgba[4]) {
  // Samples lie less than a pixel apart along the longer axis, so the line has no gaps: (0, 0) to
  // (3, 1) takes 4 steps. The added 1 keeps the division below valid when both ends coincide.
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))) + 1;
  for (int i = 0; i <= steps; ++i) {
    const vesk::Vector2 p = a + (b - a) * (static_cast<float>(i) / steps);
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
    std::copy(rgba, rgba + 4, image.pixel(x, y));
  }
}

void DrawMesh(vesk::Image& image, const std::vector<vesk::Vector2>& uv, const std::vector<int>& triangles,
              const uint8_t rgba[4]) {
  const vesk::Vector2 size(static_cast<float>(image.width), static_cast<float>(image.height));
  auto at = [&](int i) { return vesk::Vector2(uv[i].x * size.x, uv[i].y * size.y); };
  for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    for (int k = 0; k < 3; ++k) DrawLine(image, at(triangles[t + k]), at(triangles[t + (k + 1) % 3]), rgba);
}

vesk::Image CompositeMasks(const vesk::Image& mask1, const vesk::Image& mask2, const vesk::Image& mask3) {
  vesk::Image out = mask1;
  // Colours of mask2 R, G, B and mask3 R, G, B.
  constexpr float kColours[6][3] = {{0.2f, 0.4f, 1.0f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.8f, 0.3f},
                                    {1.0f, 0.1f, 0.3f}, {1.0f, 1.0f, 0.9f}, {0.2f, 0.9f, 1.0f}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float rgb[3];
      const float skin = mask1.pixel(x, y)[0] / 255.0f;
      for (float& c : rgb) c = 0.15f + 0.45f * skin;
      for (int k = 0; k < 6; ++k) {
        // Opacity stops at 0.8 so lower layers show through, and later channels cover earlier
        // ones. Full skin (0.6) under full mask2 R gives red 0.6 * 0.2 + 0.2 * 0.8 = 0.28.
        const float a = (k < 3 ? mask2 : mask3).pixel(x, y)[k % 3] / 255.0f * 0.8f;
        for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] * (1 - a) + kColours[k][c] * a;
      }
      uint8_t* px = out.pixel(x, y);
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255));
      px[3] = 255;
    }
  return out;
}

}  // namespace facemesh
