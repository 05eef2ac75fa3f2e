#pragma once

#include <array>
#include <memory>

namespace vesk {
class Material;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Edge-aware refinement of a host's person mask against the picture: colour guided
// filters weighted by the distance texture, so the mask's edge moves onto the picture's
// own edges. A first filter with the operator size as its window (in mask pixels, run on
// a reduced grid) places the edge, a second, narrow one at full size shapes its softness.
class PhotoEnhance {
 public:
  // Row and column factors of the distance weights: a pyramid over 14 x 14.
  static constexpr std::array<float, 14> kDistanceWeights = {4, 4.5f, 5, 5.5f, 6, 6.5f, 7,
                                                             7, 6.5f, 6, 5.5f, 5, 4.5f, 4};
  static constexpr int kDistanceSize = 14;

  // The 14 x 14 weights, bilinear: pixel (column j, row i) = (a[j] a[i] - 16) / 33 in all
  // four channels, 0 in the corners and 1 in the four centre pixels.
  static std::unique_ptr<vesk::Texture2D> CreateDistanceWeights();
  // The weights resampled to an operatorSize x operatorSize target (logs the size). Null
  // when the target cannot be made.
  static std::unique_ptr<vesk::RenderTexture> CreateDistanceTexture(int operatorSize);

  // Draws into `dest` the mask refined against `source` with `material` (PhotoEnhance
  // shader; its "_MainTex", "_MaskTex", "_ImageSize" and "_DistanceTex" are set here).
  // Without float render targets the wide filter applies its coefficients where they are
  // fitted, in one pass, which is a little less smooth. False when nothing could be drawn.
  static bool Refine(vesk::Material& material, vesk::Texture& source, vesk::Texture& mask, int operatorSize,
                     vesk::RenderTexture& dest);
};

}  // namespace VeskEditEngine::IDPhoto
