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

// The painterly brushes (multi, oil, impasto and the earlier impasto). Stamps take their
// shape from the brush images and their colour from smallOrigImage, a third-size snapshot
// of the target taken when the brush is set up, at the stamp's place: strokes smear the
// picture's own colours. Each touch event stamps a small jittered group instead of evenly
// spaced stamps (except the earlier impasto, a spaced straight stroke), and stamp angles
// are rounded down to MinRotateRange.
class KalOrmoBrush : public KalBrush {
 public:
  BrushType MosaicType = BrushType::None;
  float MinRotateRange = 0;
  bool EnableRandomOffest = false;
  // Alpha images paired with the stamp images (impasto types); not owned.
  std::vector<vesk::Texture*> BrushAlphaTextures;

  KalOrmoBrush();
  ~KalOrmoBrush() override;

  const std::vector<vesk::Texture*>& BrushTextures() const { return _brushTextures; }
  void SetBrushTextures(std::vector<vesk::Texture*> textures);
  int32_t currentBrushTextureIndex() const { return currentBrushTextureIndex_; }
  vesk::RenderTexture* colourSnapshot() const { return smallOrigImage.get(); }
  void SeedRandom(uint32_t seed) { random_.seed(seed); }

  void Cleanup() override;
  void UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2 v, float angle) override;
  void UpdateBrush() override;
  int Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) override;

  vesk::Vector2 RandomOffset(vesk::Vector2 orgP, vesk::Vector2 offset);
  int OrmoPastosePaint(vesk::Vector2 last, vesk::Vector2 current);
  int OrmoOilPaint(vesk::Vector2 last, vesk::Vector2 current, bool enabledRatate);
  int OrmoPastoseOldPaint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw);

 protected:
  void UpdateBrushConfigIfNeeded() override;

 private:
  float GroupAngle(vesk::Vector2 last, vesk::Vector2 current) const;
  vesk::Vector2 HalfQuad() const;
  void Stamp(vesk::Vector2 position, float angle);

  std::vector<vesk::Texture*> _brushTextures;
  std::vector<KalBrushConfig> brushConfigs;
  int32_t currentBrushTextureIndex_ = -1;
  float currentStepPointDistance = 0;
  std::unique_ptr<vesk::RenderTexture> smallOrigImage;
  std::mt19937 random_{20240611u};
};

}  // namespace VeskEditEngine::Brush
