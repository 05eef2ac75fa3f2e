#pragma once

#include <memory>

namespace vesk {
class Material;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The small bilateral copy with the face mask's skin weight in its alpha, drawn at twice
// the copy's size. A shader then takes a tap's colour and weight with one unfiltered
// fetch, as close to a filtered fetch of the small copy as a quarter of its texel (a
// finer copy measured slower: its taps miss the caches). Made when the copy or the mask
// is given (both are fixed for a preparation), not per run.
class SkinWeightedCopy {
 public:
  static constexpr const char* kShaderName = "VeskEditEngine/IDPhoto/Shader/SkinWeight";
  static constexpr int kScale = 2;

  SkinWeightedCopy();
  ~SkinWeightedCopy();

  // Draws the copy of `bilateral` weighted by `faceMask` now; null when either is
  // missing or the copy cannot be made.
  vesk::Texture* Make(vesk::Texture* bilateral, vesk::Texture* faceMask);
  void Release();

 private:
  std::unique_ptr<vesk::Material> material_;
  std::unique_ptr<vesk::RenderTexture> target_;
};

}  // namespace VeskEditEngine::IDPhoto
