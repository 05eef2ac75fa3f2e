/*
 * Paints strokes whose stamps are shaped by brush images and coloured from a reduced copy of the
 * target. UpdateBrush has to run before painting: it refreshes that copy and builds one size
 * record per image. Paint converts a touch to target pixels and, by MosaicType, passes it to a
 * group painter or to the spaced stroke. These pick an image through UpdateBrushConfigIfNeeded,
 * then Stamp fills the property block and draws. The image index, the active size record and
 * lastDrawPoint are shared between these steps, so their order matters.
 */
#include "brush/kal_ormo_brush.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture.h"

namespace VeskEditEngine::Brush {
namespace {

constexpr int kBegan = 0;

bool IsPastose(BrushType type) { return type == BrushType::Ormo_Pastose || type == BrushType::Ormo_Pastose_Old; }

}  // namespace

// Defined here because destroying the unique_ptr member needs the complete RenderTexture type,
// which this file includes.
KalOrmoBrush::KalOrmoBrush() = default;
KalOrmoBrush::~KalOrmoBrush() = default;

// Call UpdateBrush afterwards: the size records are rebuilt there, not here.
void KalOrmoBrush::SetBrushTextures(std::vector<vesk::Texture*> textures) {
  _brushTextures = std::move(textures);
  currentBrushTextureIndex_ = -1;
}

// MosaicType returns to None, so Paint draws nothing until a type is set again. The image lists
// hold borrowed pointers; the snapshot is owned and released here.
void KalOrmoBrush::Cleanup() {
  KalBrush::Cleanup();
  if (smallOrigImage) smallOrigImage->Release();
  smallOrigImage.reset();
  EnableRandomOffest = false;
  currentBrushTextureIndex_ = -1;
  currentStepPointDistance = 0;
  _brushTextures.clear();
  BrushAlphaTextures.clear();
  MosaicType = BrushType::None;
  MinRotateRange = 0;
  brushConfigs.clear();
}

void KalOrmoBrush::UpdateBrush() {
  if (PainterTargetTexture == nullptr || !enabled()) {
    KalBrush::UpdateBrush();
    return;
  }
  _targetTextureSize = {float(PainterTargetTexture->width()), float(PainterTargetTexture->height())};
  // Allocated once and kept until Cleanup; later calls just refresh the pixels. A 1000 x 600
  // target gives 330 x 198, and max keeps a tiny target from asking for zero pixels.
  if (!smallOrigImage) {
    smallOrigImage = std::make_unique<vesk::RenderTexture>(std::max(1, int(_targetTextureSize.x * 0.33f)),
                                                           std::max(1, int(_targetTextureSize.y * 0.33f)));
    smallOrigImage->name = "smallOrigImage";
    smallOrigImage->Create();
    smallOrigImage->DiscardContents();
  }
  {
    vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
    vesk::Graphics::Blit(PainterTargetTexture, smallOrigImage.get());
  }
  brushConfigs.clear();
  for (size_t i = 0; i < _brushTextures.size(); ++i) {
    const vesk::Texture* image = _brushTextures[i];
    KalBrushConfig& config = brushConfigs.emplace_back(
        _targetTextureSize.x, _targetTextureSize.y, float(image->width()), float(image->height()),
        BrushSizeNormalized * BrushSizeRatio, PaintIntervalRatio, BrushDisplaySizeRatio, BrushSizeCalculateMode,
        EnableEdgeDetect);
    // Multi and oil stamps are drawn larger than their spacing suggests, and so is the
    // impasto's second (short-move) pair.
    if (!IsPastose(MosaicType) || i == 1) config.DrawQuadSize = config.DrawQuadSize * 1.8f;
  }
  // The index is -1 before the first stamp, so record 0 serves and Paint has a spacing to test.
  if (!brushConfigs.empty()) brushConfig_ = brushConfigs[size_t(std::max(0, currentBrushTextureIndex_))];
}

// Chooses the image of the coming stamp and activates the size record at the same index. Multi and
// oil brushes cycle: with 3 images the index runs from -1 to 0, 1, 2 and back to 0.
void KalOrmoBrush::UpdateBrushConfigIfNeeded() {
  if (_brushTextures.empty()) return;
  const int32_t count = int32_t(_brushTextures.size());
  if (MosaicType == BrushType::Ormo_Pastose_Old) {
    // Of the 100 possible values, 12 choose image 0 and 88 choose image 1.
    currentBrushTextureIndex_ = std::uniform_int_distribution<int>(0, 99)(random_) < 12 ? 0 : 1;
  } else if (MosaicType == BrushType::Ormo_Pastose) {
    // Short moves take image 1. On a 900 x 1200 target the diagonal is 1500, so the limit is 100
    // pixels.
    currentBrushTextureIndex_ = currentStepPointDistance <= _targetTextureSize.magnitude() / 15 ? 1 : 0;
  } else {
    currentBrushTextureIndex_ = (currentBrushTextureIndex_ + 1) % count;
  }
  if (size_t(currentBrushTextureIndex_) < brushConfigs.size()) brushConfig_ = brushConfigs[size_t(currentBrushTextureIndex_)];
}

void KalOrmoBrush::UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2 v, float) {
  vesk::MaterialPropertyBlock& block = PaintMaterialPropertyBlock();
  const size_t i = size_t(std::max(0, currentBrushTextureIndex_));
  // An impasto brush with fewer images than its pairs need draws nothing for the missing
  // pair instead of reading past the list.
  if (i < _brushTextures.size()) block.SetTexture(vesk::Material::MainTexId(), _brushTextures[i]);
  block.SetTexture("_ColorTex", smallOrigImage.get());
  if (IsPastose(MosaicType) && i < BrushAlphaTextures.size()) block.SetTexture("_MainTex_AlphaTex", BrushAlphaTextures[i]);
  if (PainterTargetTexture != nullptr) {
    block.SetVector("_ColorTexUVAndTextureSize", vesk::Vector4{v.x, v.y, _targetTextureSize.x, _targetTextureSize.y});
  }
}

vesk::Vector2 KalOrmoBrush::RandomOffset(vesk::Vector2 orgP, vesk::Vector2 offset) {
  auto uniform = [this](float half) {
    return half > 0 ? std::uniform_real_distribution<float>(-half, half)(random_) : 0.0f;
  };
  return {orgP.x + uniform(offset.x), orgP.y + uniform(offset.y)};
}

// Adds half a turn to the angle from CalcAngle, then rounds down to a multiple of MinRotateRange:
// with a range of 30, 280 becomes 30 * 9 = 270. The max prevents a division by zero for ranges
// below 1.
float KalOrmoBrush::GroupAngle(vesk::Vector2 last, vesk::Vector2 current) const {
  float a = CalcAngle(last, current) + 180;
  if (MinRotateRange > 0) {
    const int step = std::max(1, int(MinRotateRange));
    a = MinRotateRange * float(int(a) / step);
  }
  return a;
}

vesk::Vector2 KalOrmoBrush::HalfQuad() const { return brushConfig_ ? brushConfig_->DrawQuadSize / 2 : vesk::Vector2{}; }

// The property block describes the stamp about to be drawn, so it is filled first; the image must
// already be chosen.
void KalOrmoBrush::Stamp(vesk::Vector2 position, float angle) {
  UpdateMaterialParameterWithCurrentPositionIfNeeded(position, angle);
  PaintAtPoint(position, angle);
}

int KalOrmoBrush::Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) {
  if (!std::isfinite(currentPosition.x) || !std::isfinite(currentPosition.y)) return 0;
  if (MosaicType == BrushType::Ormo_Pastose_Old) {
    return OrmoPastoseOldPaint(currentPosition, tp, firstNeedDraw);
  }
  if (!enabled() || !brushConfig_ || brushConfig_->DistancePerPaint < 1 || CommandBufferDependencyCamera() == nullptr)
    return 0;
  realTo = {_targetTextureSize.x * currentPosition.x, _targetTextureSize.y * currentPosition.y};
  if (tp == kBegan) {
    lastDrawPoint = realTo;
    return 0;
  }
  int count = 0;
  if (std::isfinite(lastDrawPoint.x) && DrawPointIsValid(realTo)) {
    if (MosaicType == BrushType::Ormo_Pastose) count = OrmoPastosePaint(lastDrawPoint, realTo);
    if (MosaicType == BrushType::Ormo_OilPaint) count = OrmoOilPaint(lastDrawPoint, realTo, true);
    if (MosaicType == BrushType::Ormo_MultiBrush) count = OrmoOilPaint(lastDrawPoint, realTo, false);
  }
  // Moves on even when the point was rejected, so the next group starts from the latest touch.
  lastDrawPoint = realTo;
  if (count > 0) isValidBurshPaint = true;
  return count;
}

// Each stamp picks its image before its offset is drawn, so the jitter fits that image's quad.
int KalOrmoBrush::OrmoOilPaint(vesk::Vector2 last, vesk::Vector2 current, bool enabledRatate) {
  const float angle = enabledRatate ? GroupAngle(last, current) : 0;
  currentStepPointDistance = (current - last).magnitude();
  UpdateBrushConfigIfNeeded();
  Stamp(RandomOffset(last, HalfQuad()), angle);
  UpdateBrushConfigIfNeeded();
  Stamp(RandomOffset(current, HalfQuad()), angle);
  return 2;
}

int KalOrmoBrush::OrmoPastosePaint(vesk::Vector2 last, vesk::Vector2 current) {
  vesk::Vector2 from = last, to = current;
  float angle = GroupAngle(from, to);
  currentStepPointDistance = (to - from).magnitude();
  // Drawn before the image is chosen, so the offset spans the quad of the preceding stamp's
  // record.
  vesk::Vector2 position = RandomOffset(last, HalfQuad());
  UpdateBrushConfigIfNeeded();
  Stamp(position, angle);

  // Values 4 to 9 pass, so in 6 of 10 groups the second stamp aims at a random point of the
  // target, which sets both its angle and its image.
  if (std::uniform_int_distribution<int>(0, 9)(random_) >= 4) {
    from = current;
    to = {std::uniform_real_distribution<float>(0, _targetTextureSize.x)(random_),
          std::uniform_real_distribution<float>(0, _targetTextureSize.y)(random_)};
  }
  angle = GroupAngle(from, to);
  currentStepPointDistance = (to - from).magnitude();
  position = RandomOffset(current, HalfQuad());
  UpdateBrushConfigIfNeeded();
  Stamp(position, angle);

  // The third stamp keeps the second one's image and angle and draws a fresh offset.
  Stamp(RandomOffset(current, HalfQuad()), angle);
  return 3;
}

int KalOrmoBrush::OrmoPastoseOldPaint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) {
  if (!enabled() || !brushConfig_ || brushConfig_->DistancePerPaint < 1 || CommandBufferDependencyCamera() == nullptr)
    return 0;
  realTo = {_targetTextureSize.x * currentPosition.x, _targetTextureSize.y * currentPosition.y};
  if (tp == kBegan || !std::isfinite(lastDrawPoint.x)) lastDrawPoint = realTo;
  const vesk::Vector2 delta = realTo - lastDrawPoint;
  float dist = delta.magnitude();
  const vesk::Vector2 dir = dist > 0 ? delta / dist : vesk::Vector2{};
  const float perPaint = brushConfig_->DistancePerPaint;
  // With a spacing of 20 and auto adjustment, moves of 50, 5 and 1 give steps of 20, 5 and 2. The
  // floor of 1 on the next line keeps the loop advancing.
  const float e = AutoAdjustPaintInterval ? std::max(std::min(dist, perPaint), 0.1f * perPaint) : std::max(1.0f, perPaint);
  const float s = float(std::max(1, int(e)));
  float first = s;
  // The move is zero here, so adding one step makes the loop run once, at h = 0.
  if (tp == kBegan && firstNeedDraw) {
    dist += s;
    first = 0;
  }
  int count = 0;
  vesk::Vector2 last = lastDrawPoint;
  for (float h = first; h < dist; h += s) {
    const vesk::Vector2 point = lastDrawPoint + dir * h;
    // Rejected points still advance the stroke. A move of 50 with a step of 20 visits 20 and 40;
    // the next event starts at 40, so the last 10 pixels carry over.
    last = point;
    if (!DrawPointIsValid(point)) continue;
    float angle = 0;
    if (EnableRotate) {
      angle = CalcAngle(point, lastDrawPoint);
      if (MinRotateRange > 0) angle = MinRotateRange * float(int(angle / MinRotateRange));
    }
    UpdateBrushConfigIfNeeded();
    vesk::Vector2 at = point;
    if (EnableRandomOffest) {
      const vesk::Vector2 size = brushConfig_->BrushSize * 0.33f;
      at = RandomOffset(point, size);
    }
    Stamp(at, angle);
    ++count;
  }
  lastDrawPoint = last;
  if (count > 0) isValidBurshPaint = true;
  return count;
}

}  // namespace VeskEditEngine::Brush
