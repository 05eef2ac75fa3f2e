/*
 * Derives a stamp's pixel size from target width, sprite proportions and normalised size, then
 * from that its spacing, drawn quad and the range of valid stamp centres.
 */
#include "brush/kal_brush_config.h"

#include <algorithm>

namespace VeskEditEngine::Brush {

KalBrushConfig::KalBrushConfig(float W, float H, float sx, float sy, float n, float r, float d,
                               KalBrushSizeCalculateMode mode, bool enableEdgeDetect) {
  AutoCalculateBrushSize(W, {sx, sy}, n, mode);
  // Clamped before spacing and quad are derived, so both start from at least one pixel a side.
  BrushSize = {std::max(1.0f, BrushSize.x), std::max(1.0f, BrushSize.y)};
  DistancePerPaint = BrushSize.magnitude() * r;
  DrawQuadSize = BrushSize * d;
  if (enableEdgeDetect) {
    // The whole drawn quad stays inside the target.
    const vesk::Vector2 q = DrawQuadSize;
    // A quad wider than the target leaves no valid point: 120 on 100 gives 60 to 40.
    ValidPaintPointRange = {q.x / 2, q.y / 2, W - q.x / 2, H - q.y / 2};
  } else {
    // A stamp may hang half a brush over each edge.
    const vesk::Vector2 b = BrushSize;
    ValidPaintPointRange = {-b.x / 2, -b.y / 2, W + b.x / 2, H + b.y / 2};
  }
  SqrtBrushLength = BrushSize.magnitude();
}

void KalBrushConfig::AutoCalculateBrushSize(float targetWidth, vesk::Vector2 spriteSize, float n,
                                            KalBrushSizeCalculateMode mode) {
  BrushSizeNormalized = n;
  SpriteSizeOrg = spriteSize;
  const float w = targetWidth * n;
  const float sx = spriteSize.x, sy = spriteSize.y;
  bool byWidth = mode == KalBrushSizeCalculateMode::BaseWidth;
  if (mode == KalBrushSizeCalculateMode::Auto) byWidth = sx > sy;  // the longer side becomes w
  // With w = 100, a 200 by 100 sprite becomes 100 by 50 by width, but 200 by 100 by height.
  BrushSize = byWidth ? vesk::Vector2{w, w / sx * sy} : vesk::Vector2{w / sy * sx, w};
}

}  // namespace VeskEditEngine::Brush
