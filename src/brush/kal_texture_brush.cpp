/*
 * Picks an image for each stamp and activates its size record, and its material if it has one.
 * UpdateBrush builds the records from the target and image sizes, so it must run after the images
 * are set and before painting. The index, -1 until the first pick, ties the three lists together.
 */
#include "brush/kal_texture_brush.h"

#include <algorithm>

#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture.h"

namespace VeskEditEngine::Brush {

void KalTextureBrush::SetBrushTextures(std::vector<vesk::Texture*> textures) {
  _brushTextures = std::move(textures);
  currentBrushTextureIndex_ = -1;
}

void KalTextureBrush::Cleanup() {
  KalBrush::Cleanup();
  BrushPaintMaterials.clear();
  currentBrushTextureIndex_ = -1;
  _brushTextures.clear();
  brushConfigs.clear();
  EnableRandomIndex = false;
}

void KalTextureBrush::UpdateBrush() {
  if (PainterTargetTexture == nullptr || !enabled()) {
    KalBrush::UpdateBrush();  // drops the size record and the camera
    return;
  }
  _targetTextureSize = {float(PainterTargetTexture->width()), float(PainterTargetTexture->height())};
  brushConfigs.clear();
  for (const vesk::Texture* image : _brushTextures) {
    brushConfigs.emplace_back(_targetTextureSize.x, _targetTextureSize.y, float(image->width()),
                              float(image->height()), BrushSizeNormalized * BrushSizeRatio, PaintIntervalRatio,
                              BrushDisplaySizeRatio, BrushSizeCalculateMode, EnableEdgeDetect);
  }
  // With the index still at -1, record 0 serves until a stamp picks an image.
  if (!brushConfigs.empty()) brushConfig_ = brushConfigs[size_t(std::max(0, currentBrushTextureIndex_))];
  // The camera stays as the owner attached it; the stamp loop picks images from here on.
}

void KalTextureBrush::UpdateBrushConfigIfNeeded() {
  if (_brushTextures.empty()) return;
  const int32_t count = int32_t(_brushTextures.size());
  // With 3 images, -1 leads to 0, then 1, 2 and 0 again. The random branch draws from 0 to 2, both
  // ends included, and may repeat an image.
  currentBrushTextureIndex_ = EnableRandomIndex ? std::uniform_int_distribution<int32_t>(0, count - 1)(random_)
                                                : (currentBrushTextureIndex_ + 1) % count;
  if (size_t(currentBrushTextureIndex_) < brushConfigs.size()) brushConfig_ = brushConfigs[size_t(currentBrushTextureIndex_)];
  if (size_t(currentBrushTextureIndex_) < BrushPaintMaterials.size()) {
    PainterMaterial = BrushPaintMaterials[size_t(currentBrushTextureIndex_)].get();
  }
}

void KalTextureBrush::UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2, float) {
  // Nothing is bound before the first pick: as a size_t, -1 would become a huge index.
  if (currentBrushTextureIndex_ < 0 || size_t(currentBrushTextureIndex_) >= _brushTextures.size()) return;
  PaintMaterialPropertyBlock().SetTexture(vesk::Material::MainTexId(), _brushTextures[size_t(currentBrushTextureIndex_)]);
}

}  // namespace VeskEditEngine::Brush
