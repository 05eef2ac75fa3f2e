#pragma once

#include "brush/brush_vocabulary.h"
#include "platform/math/vector.h"

namespace VeskEditEngine::Brush {

// The sizes of one brush on one target, in target pixels: how big a stamp is, how far
// apart stamps go and where a stamp centre may lie. Rebuilt only when the effective brush
// size or the stamp image size changes.
struct KalBrushConfig {
  float BrushSizeNormalized = 0;  // the effective size (a fraction of the target width) it was built for
  vesk::Vector2 SpriteSizeOrg;    // the stamp image size it was built for
  float SqrtBrushLength = 0;      // diagonal of BrushSize
  vesk::Vector2 BrushSize;        // at least 1 x 1
  float DistancePerPaint = 0;     // spacing between stamps
  vesk::Vector2 DrawQuadSize;     // the drawn quad
  vesk::Vector4 ValidPaintPointRange;  // least x, least y, greatest x, greatest y of a stamp centre

  KalBrushConfig() = default;
  // `targetWidth` alone sets the scale: the brush is `brushSizeNormalized` of it wide.
  KalBrushConfig(float targetWidth, float targetHeight, float spriteWidth, float spriteHeight,
                 float brushSizeNormalized, float paintIntervalRatio, float brushDisplaySizeRatio,
                 KalBrushSizeCalculateMode mode, bool enableEdgeDetect);

  void AutoCalculateBrushSize(float targetWidth, vesk::Vector2 spriteSize, float brushSizeNormalized,
                              KalBrushSizeCalculateMode mode);
  void Cleanup() { *this = KalBrushConfig(); }
};

}  // namespace VeskEditEngine::Brush
