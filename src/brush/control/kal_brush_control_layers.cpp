// The layer set-up of the free-brush component: which brush paints into which layer with
// which material, and which keyword of the blend material shows the result.
#include "brush/control/kal_brush_control.h"

#include "brush/kal_brush.h"
#include "brush/kal_line_brush.h"
#include "brush/kal_ormo_brush.h"
#include "brush/kal_texture_brush.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Brush {
namespace {

using BasicBrush::BasicBrushMode;
// At most one of these is on at a time: the set-up switches all of them off and then enables the
// one its brush needs. A keyword missing from this list would stay on after a brush change.
constexpr const char* kBlendKeywords[] = {"BLEND_MOSAIC_GRID", "BLEND_SOURCE_TEXTURE_MASK", "BLEND_ERASING_MASK",
                                          "BLEND_GROWINGINK"};
// Mask stamps are opaque red on a mask cleared to black, so only the red channel tells painted
// from unpainted.
constexpr vesk::Color kMaskRed{1, 0, 0, 1};

}  // namespace

// Rebuilds the painting state from nothing: brushes reset, keywords off, intensity back to 1, then
// the set-up for the current brush or the eraser. It discards the mask's content for nearly all
// brush types, so strokes worth keeping must be baked or saved beforehand.
void KalBrushControl::PrepareCurrentBrushLayersWithBrushMode(BrushSourceItem* item, BasicBrushMode brushMode) {
  if (!MosaicBlendMat || !maskRenderTexture) return;
  ResetBrushes();
  for (const char* keyword : kBlendKeywords) MosaicBlendMat->DisableKeyword(keyword);
  MosaicBlendMat->SetFloat(p_effect_intensity_id, 1);
  // The resting state after a bake: with an empty mask and no keyword, no brush is enabled until
  // the next set-up.
  if (brushMode == BasicBrushMode::None) {
    Fill(maskRenderTexture.get(), vesk::Color::black());
    return;
  }
  VeskLogger::Log("PrepareCurrentBrushLayersWithBrushMode 刷新效果图层");
  if (currentBrushMode_ == BasicBrushMode::Brush) {
    if (item != nullptr) SetUpBrushType(*item);
  } else {
    EraseSetUp();
  }
  // Runs after the set-up, so that each brush updates with its new target, material and ratios,
  // and before the camera is attached.
  for (KalBrush* brush : {static_cast<KalBrush*>(textureBrush), colorBrush, static_cast<KalBrush*>(lineBrush),
                          static_cast<KalBrush*>(ormoBrush), erasingBrush}) {
    if (brush) brush->UpdateBrush();
  }
  AttachEnabledBrushesToCamera();
}

// Passes over brushes that are disabled or have no target, so only those prepared for the current
// item are tied to the camera. SetBrushSize calls it again after updating the brushes.
void KalBrushControl::AttachEnabledBrushesToCamera() {
  for (KalBrush* brush : {static_cast<KalBrush*>(textureBrush), colorBrush, static_cast<KalBrush*>(lineBrush),
                          static_cast<KalBrush*>(ormoBrush), erasingBrush}) {
    if (brush && brush->enabled() && brush->PainterTargetTexture) brush->SetCommandBufferDependencyCamera(camera_);
  }
}

// Chooses the brush, the layer it paints into and the blend keyword for the item's type. Types
// painted into the mask enable a keyword; lines go straight into the effect image and need none. A
// missing brush or material ends the set-up early with that brush still disabled.
void KalBrushControl::SetUpBrushType(BrushSourceItem& item) {
  const BrushType type = item.BrushSourceType;
  // Growing ink is left out because it sizes and clears its own mask below; doing it here too
  // would re-create the texture twice.
  if (type != BrushType::Kal_GrowLine && type != BrushType::None) ResetMask(imagePreviewSize, vesk::Color::black());
  switch (type) {
    case BrushType::Kal_GrowLine: {
      MosaicBlendMat->EnableKeyword("BLEND_GROWINGINK");
      // This mask has the picture's size instead of the canvas size and starts transparent, unlike
      // the black mask of the other types. The next type that calls ResetMask brings the canvas
      // size back.
      const vesk::Vector2Int size{OrgTexture->width(), OrgTexture->height()};
      ResetMask(size, vesk::Color::clear());
      VeskLogger::Log("Growing Line Recreate Mask Texture ：" + std::to_string(size.x) + "x" + std::to_string(size.y));
      vesk::Material* ink = BrushMaterial("kal_brush/growing/growing");
      if (!colorBrush || !ink) return;
      colorBrush->PainterTargetTexture = maskRenderTexture.get();
      colorBrush->PainterMaterial = ink;
      UseItemSizes(*colorBrush, item);
      // Has to follow UseItemSizes, which writes the item's own interval into the same field.
      colorBrush->PaintIntervalRatio = 0.15f;  // ink spreads best from close stamps
      colorBrush->AutoAdjustPaintInterval = item.AutoAdjustPaintInterval;
      colorBrush->EnableSmoothPoint = true;
      ink->SetMainTexture(currentEffectRenderTexture.get());
      ink->SetColor("_GrowingColor", item.BrushColor);
      colorBrush->SetEnabled(true);
      return;
    }
    case BrushType::Ormo_MultiBrush:
    case BrushType::Ormo_OilPaint:
    case BrushType::Ormo_Pastose:
    case BrushType::Ormo_Pastose_Old:
      SetUpPainterly(item);
      return;
    case BrushType::Kal_Line:
    case BrushType::Kal_DashLine: {
      vesk::Material* color = ColorMaterial();
      if (!lineBrush || !color) return;
      color->SetMainTexture(hardStampTexture_.get());
      // The stamps land in the effect image itself and cannot be taken out again by clearing the
      // mask; a cancelled line is removed by reloading the saved step.
      lineBrush->PainterTargetTexture = currentEffectRenderTexture.get();
      lineBrush->PainterMaterial = color;
      UseItemSizes(*lineBrush, item);
      lineBrush->EnableSmoothPoint = true;
      color->SetColor("_TintColor", item.BrushColor);
      if (type == BrushType::Kal_Line) {
        lineBrush->LineBrushMode = KalLineBrushMode::NormalLine;
        lineBrush->AutoAdjustPaintInterval = true;
      } else {
        lineBrush->DashLine_DrawTimes = 16;
        lineBrush->DashLine_IgnoreDrawTimes = 10;
        lineBrush->LineBrushMode = KalLineBrushMode::DashLine;
      }
      lineBrush->SetEnabled(true);
      return;
    }
    case BrushType::Kal_MosaicClassic: {
      const float w = float(OrgTexture->width()), h = float(OrgTexture->height());
      // Holds the size of one pixel followed by the size in pixels: a 1000 x 500 picture gives
      // (0.001, 0.002, 1000, 500).
      MosaicBlendMat->SetVector("_MosaicTextureSize", vesk::Vector4{1 / w, 1 / h, w, h});
      MosaicBlendMat->SetFloat("_MosaicIntensity", item.BrushDefaultEffectIntensity);
      MosaicBlendMat->EnableKeyword("BLEND_MOSAIC_GRID");
      ColorBrushMaskSetUp(item);
      return;
    }
    case BrushType::Kal_TextureMask: {
      const auto& images = item.SourceTexture();
      // Without an image the keyword stays off and no brush is enabled, so strokes leave no
      // stamps.
      if (images.empty()) return;
      const vesk::Texture2D& first = *images.front();
      // Both ratios are height over width. A 1000 x 500 picture has ro = 0.5 and a square texture
      // ri = 1, giving the scale (1, 0.5); a 500 x 1000 picture has ro = 2 and gives (0.5, 1).
      // Neither factor exceeds 1, so the texture keeps its proportions and is cropped, not
      // repeated.
      const float ro = float(OrgTexture->height()) / float(OrgTexture->width());
      const float ri = float(first.height()) / float(first.width());
      // The texture covers the picture: the picture's shorter side spans the texture.
      MosaicBlendMat->SetVector("_SourceMaskScale",
                                ro < ri ? vesk::Vector4{1, ro / ri, 0, 0} : vesk::Vector4{ri / ro, 1, 0, 0});
      MosaicBlendMat->SetTexture("_SourceMaskTexture", images.front().get());
      MosaicBlendMat->SetFloat("_SourceMaskIntensity", item.BrushDefaultEffectIntensity);
      MosaicBlendMat->SetFloat("_SourceMaskBlendMode", float(static_cast<int32_t>(item.BrushBlendMode)));
      MosaicBlendMat->EnableKeyword("BLEND_SOURCE_TEXTURE_MASK");
      ColorBrushMaskSetUp(item);
      return;
    }
    case BrushType::Kal_Sprite:
      SetUpSprite(item);
      return;
    case BrushType::Kal_Pen:
      SetUpPen(item);
      return;
    default:
      return;
  }
}

// Shared by the mosaic and texture mask types: the stroke only marks where the effect shows, and
// the blend material supplies the effect itself.
void KalBrushControl::ColorBrushMaskSetUp(const BrushSourceItem& item) {
  vesk::Material* color = ColorMaterial();
  if (!colorBrush || !color) return;
  colorBrush->PainterTargetTexture = maskRenderTexture.get();
  colorBrush->PainterMaterial = color;
  colorBrush->AutoAdjustPaintInterval = true;
  UseItemSizes(*colorBrush, item);
  colorBrush->EnableSmoothPoint = true;
  colorBrush->SetEnabled(true);
  // The colour material is also used by lines and the eraser, so texture and tint are set on every
  // set-up; a line's tint would otherwise end up in the mask.
  color->SetMainTexture(hardStampTexture_.get());
  color->SetColor("_TintColor", kMaskRed);
}

// The eraser paints into the mask like a mask brush, under its own keyword. It takes no sizes from
// an item; its width comes from SetBrushSize.
void KalBrushControl::EraseSetUp() {
  ResetMask(imagePreviewSize, vesk::Color::black());
  MosaicBlendMat->EnableKeyword("BLEND_ERASING_MASK");
  vesk::Material* color = ColorMaterial();
  if (!erasingBrush || !color) return;
  color->SetMainTexture(hardStampTexture_.get());
  color->SetColor("_TintColor", kMaskRed);
  erasingBrush->PainterMaterial = color;
  erasingBrush->EnableSmoothPoint = true;
  erasingBrush->PaintIntervalRatio = 0.15f;
  erasingBrush->AutoAdjustPaintInterval = true;
  erasingBrush->PainterTargetTexture = maskRenderTexture.get();
  erasingBrush->SetEnabled(true);
}

void KalBrushControl::UseItemSizes(KalBrush& brush, const BrushSourceItem& item) {
  brush.BrushDisplaySizeRatio = item.BrushDisplaySizeRatio;
  brush.BrushSizeRatio = item.BrushSizeRatio;
  brush.PaintIntervalRatio = item.PaintIntervalRatio;
}

void KalBrushControl::ResetMask(vesk::Vector2Int size, vesk::Color fill) {
  // The texture is released before its size changes and then created again. When the size already
  // fits, the existing one is kept and only refilled.
  if (maskRenderTexture->width() != size.x || maskRenderTexture->height() != size.y) {
    maskRenderTexture->Release();
    maskRenderTexture->SetSize(size.x, size.y);
    maskRenderTexture->Create();
  }
  Fill(maskRenderTexture.get(), fill);
}

void KalBrushControl::Fill(vesk::RenderTexture* target, vesk::Color color) {
  if (target == nullptr) return;
  // Clearing binds another render target, so the active one is put back when the scope ends.
  vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
  vesk::CommandBuffer fill("KalBrushControl.Fill");
  fill.SetRenderTarget(target);
  fill.ClearRenderTarget(false, true, color);
  vesk::Graphics::ExecuteCommandBuffer(fill);
}

}  // namespace VeskEditEngine::Brush
