/*
 * Software rasteriser for checking meshes without a GPU. Drawing moves vertices from centred
 * canvas coordinates to pixel coordinates, then either fills triangles with interpolated texture
 * samples or steps along their edges, and overwrites the target in place. ChannelAt applies the
 * same shift, so a test can look up a drawn result at the canvas point it used for a vertex.
 */
#include "mesh_raster.h"

#include <algorithm>
#include <cmath>

namespace face_test {
namespace {

using vesk::Vector2;

// Moves the origin from the picture's centre to its corner and drops z, so there is no depth test.
// In a 160 x 120 target, (0, 0) becomes (80, 60).
Vector2 ToPixel(const vesk::Image& target, vesk::Vector3 p) {
  return {p.x + target.width * 0.5f, p.y + target.height * 0.5f};
}

}  // namespace

float SampleChannel(const vesk::Image& texture, Vector2 uv, int channel) {
  // Texel centres lie at half positions, hence the -0.5: with width 4, u = 0.5 gives 1.5, an even
  // mix of texels 1 and 2. The clamp makes coordinates past the border repeat the edge texel.
  const float x = std::clamp(uv.x * texture.width - 0.5f, 0.0f, texture.width - 1.0f);
  const float y = std::clamp(uv.y * texture.height - 0.5f, 0.0f, texture.height - 1.0f);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // At the last column or row the right or lower neighbour would fall outside, so it collapses
  // onto the same texel.
  const int x1 = std::min(x0 + 1, texture.width - 1), y1 = std::min(y0 + 1, texture.height - 1);
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int px, int py) { return texture.pixel(px, py)[channel] / 255.0f; };
  return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

void DrawTexturedMesh(vesk::Image& target, std::span<const vesk::Vector3> vertices, std::span<const Vector2> uvs,
                      std::span<const int> triangles, const vesk::Image& texture) {
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
    const Vector2 a = ToPixel(target, vertices[i0]), b = ToPixel(target, vertices[i1]), c = ToPixel(target, vertices[i2]);
    // Twice the signed area. The weights below are divided by it, so its sign cancels and both
    // windings are filled.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) continue;
    // The bounding box is clipped to the target, so a triangle that sticks out is drawn in part.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(target.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(target.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Vector2 p(x + 0.5f, y + 0.5f);
        // Weight of corner a: the doubled area of p, b, c over that of the whole triangle, which
        // is 1 at a and 0 on the edge b-c.
        const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        const float w2 = 1 - w0 - w1;
        // Pixels exactly on an edge count as inside, so neighbours leave no gap there; where both
        // cover a pixel, the later triangle wins.
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const Vector2 uv = uvs[i0] * w0 + uvs[i1] * w1 + uvs[i2] * w2;
        uint8_t* px = target.pixel(x, y);
        // Alpha is replaced like the colours, with no blending.
        for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>(std::lround(SampleChannel(texture, uv, k) * 255));
      }
  }
}

void DrawMeshEdges(vesk::Image& target, std::span<const vesk::Vector3> vertices, std::span<const int> triangles,
                   const uint8_t rgba[4]) {
  for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const Vector2 a = ToPixel(target, vertices[triangles[t + k]]);
      const Vector2 b = ToPixel(target, vertices[triangles[t + (k + 1) % 3]]);
      // One step more than the longer axis needs keeps samples under a pixel apart, and keeps
      // steps above zero when both ends coincide.
      const int steps = static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))) + 1;
      for (int i = 0; i <= steps; ++i) {
        const Vector2 p = a + (b - a) * (static_cast<float>(i) / steps);
        const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
        if (x >= 0 && y >= 0 && x < target.width && y < target.height) std::copy(rgba, rgba + 4, target.pixel(x, y));
      }
    }
}

// Reads the one pixel that contains p, without interpolation. Points outside give 0, which looks
// the same as a black or empty pixel.
float ChannelAt(const vesk::Image& image, Vector2 p, int channel) {
  const int x = static_cast<int>(std::floor(p.x + image.width * 0.5f));
  const int y = static_cast<int>(std::floor(p.y + image.height * 0.5f));
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  return image.pixel(x, y)[channel] / 255.0f;
}

}  // namespace face_test
