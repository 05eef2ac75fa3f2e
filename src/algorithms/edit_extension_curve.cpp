// The stand-alone tone-curve texture of EditExtensionMethold.
#include "algorithms/edit_extension_methold.h"

#include <vector>

#include "algorithms/curve_spline.h"

namespace VeskEditEngine {

std::unique_ptr<vesk::Texture2D> EditExtensionMethold::CreateCurveTexture(std::span<const vesk::Vector2> curvePoints,
                                                                          vesk::TextureFormat tf, bool mipChain,
                                                                          bool linear) {
  using namespace Common::Curve;
  // A copy in double precision, because the sort reorders its input and the caller's span is
  // const.
  std::vector<SplinePoint> points;
  points.reserve(curvePoints.size());
  for (const vesk::Vector2& p : curvePoints) points.push_back({p.x, p.y});
  // Zero or one point passes this test and yields the identity levels, so null here means bad
  // coordinates, not too few points.
  if (!SortSplinePoints(points, "CreateCurveTexture")) return nullptr;
  const std::array<int, 256> levels = NaturalSplineLevels(points);

  // Built only after the points are accepted, so a refused curve costs no texture.
  auto texture = std::make_unique<vesk::Texture2D>(256, 1, tf, mipChain, linear);
  if (texture->width() == 0) return nullptr;  // the constructor has logged why
  texture->name = "CurveTexture";
  texture->SetWrapMode(vesk::TextureWrapMode::Clamp);
  // The input level in colour, the curve's output in alpha.
  std::vector<vesk::Color> pixels(256);
  for (int i = 0; i < 256; ++i) {
    // Dividing by 255 rather than 256 makes the last pixel exactly 1; level 51 becomes 0.2.
    const float level = i / 255.0f;
    pixels[i] = {level, level, level, levels[i] / 255.0f};
  }
  texture->SetPixels(pixels);
  // Uploads what SetPixels stored, so it has to come second.
  texture->Apply();
  return texture;
}

}  // namespace VeskEditEngine
