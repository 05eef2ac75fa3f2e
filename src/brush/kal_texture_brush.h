#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "brush/kal_brush.h"

namespace vesk {
class Texture;
}

namespace VeskEditEngine::Brush {

// Stamps a sequence of images, one per stamp, cycling through them in order or picking
// one at random. Each image has its own size record (its own aspect) and may have its
// own material, at the same position in BrushPaintMaterials; an image without one reuses
// the material of the stamp before it.
class KalTextureBrush : public KalBrush {
 public:
  bool EnableRandomIndex = false;
  // The brush owns these; they are destroyed by Cleanup.
  std::vector<std::unique_ptr<vesk::Material>> BrushPaintMaterials;

  const std::vector<vesk::Texture*>& BrushTextures() const { return _brushTextures; }
  // The stamp images, not owned; the next stamp uses the first (or a random one).
  void SetBrushTextures(std::vector<vesk::Texture*> textures);
  int32_t currentBrushTextureIndex() const { return currentBrushTextureIndex_; }
  void SeedRandomIndex(uint32_t seed) { random_.seed(seed); }

  void Cleanup() override;
  void UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2 v, float angle) override;
  void UpdateBrush() override;

 protected:
  void UpdateBrushConfigIfNeeded() override;

 private:
  std::vector<vesk::Texture*> _brushTextures;
  std::vector<KalBrushConfig> brushConfigs;
  int32_t currentBrushTextureIndex_ = -1;
  std::mt19937 random_{20240607u};
};

}  // namespace VeskEditEngine::Brush
