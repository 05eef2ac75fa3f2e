// The layer set-up of the stamping brush families: sprites, pen and the painterly brushes,
// which all paint straight into the effect image.
#include "brush/control/kal_brush_control.h"

#include <vector>

#include "brush/kal_ormo_brush.h"
#include "brush/kal_texture_brush.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::Brush {
namespace {

using Common::VeskEditBlendMode;

constexpr const char* kSpriteShader = "kal_brush/sprite/kal_brush_blendmode_multi";

// Leaves exactly one of the six keywords enabled. All are switched off first because the material
// may carry one from an earlier set-up or from the material it was copied from. A mode without a
// case of its own falls back to normal blending.
void SetBlendKeyword(vesk::Material& material, VeskEditBlendMode mode) {
  for (const char* keyword : {"BLEND_MODE_NORMAL", "BLEND_MODE_MULTIPLY", "BLEND_MODE_SCREEN", "BLEND_MODE_OVERLAY",
                              "BLEND_MODE_HARDLIGHT", "BLEND_MODE_LINEARLIGHT"}) {
    material.DisableKeyword(keyword);
  }
  switch (mode) {
    case VeskEditBlendMode::Screen: material.EnableKeyword("BLEND_MODE_SCREEN"); break;
    case VeskEditBlendMode::Multiply: material.EnableKeyword("BLEND_MODE_MULTIPLY"); break;
    case VeskEditBlendMode::Overlay: material.EnableKeyword("BLEND_MODE_OVERLAY"); break;
    case VeskEditBlendMode::HardLight: material.EnableKeyword("BLEND_MODE_HARDLIGHT"); break;
    case VeskEditBlendMode::LinearLight: material.EnableKeyword("BLEND_MODE_LINEARLIGHT"); break;
    default: material.EnableKeyword("BLEND_MODE_NORMAL"); break;
  }
}

// Borrows the images: the item keeps ownership through its unique_ptrs, so it must keep them alive
// while a brush holds these pointers. The order is kept, which SetUpPainterly relies on for
// pairing.
std::vector<vesk::Texture*> Images(BrushSourceItem& item) {
  std::vector<vesk::Texture*> images;
  for (const std::unique_ptr<vesk::Texture2D>& image : item.SourceTexture()) images.push_back(image.get());
  return images;
}

}  // namespace

// Copies the effect image so that the sprite shader can read what lies beneath a stamp while the
// stamps are drawn into that same image. The buffer is reallocated only when the size differs,
// which invalidates raw pointers to the old one. Without an effect image it stays as it was.
void KalBrushControl::RefreshSpriteBackBuffer() {
  if (!currentEffectRenderTexture) return;
  const int w = currentEffectRenderTexture->width(), h = currentEffectRenderTexture->height();
  if (!spriteBackBuffer_ || spriteBackBuffer_->width() != w || spriteBackBuffer_->height() != h) {
    spriteBackBuffer_ = std::make_unique<vesk::RenderTexture>(w, h, 0, usedTextureFormat);
    spriteBackBuffer_->name = "spriteBackBuffer";
    spriteBackBuffer_->Create();
  }
  vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
  vesk::Graphics::Blit(currentEffectRenderTexture.get(), spriteBackBuffer_.get());
}

void KalBrushControl::SetUpSprite(BrushSourceItem& item) {
  std::vector<vesk::Texture*> images = Images(item);
  vesk::Material* sprite = BrushMaterial(kSpriteShader);
  if (images.empty() || !textureBrush || !sprite) return;
  // Must run before configure, which hands the buffer's raw pointer to each material; a size
  // change replaces the buffer.
  RefreshSpriteBackBuffer();
  auto configure = [&](vesk::Material& m, VeskEditBlendMode mode) {
    SetBlendKeyword(m, mode);
    m.SetFloat(p_effect_intensity_id, item.BrushDefaultEffectIntensity);
    m.SetTexture("_BackBufferTex", spriteBackBuffer_.get());
  };
  if (item.SourceTextureBlendMode.empty()) {
    configure(*sprite, item.BrushBlendMode);
    textureBrush->PainterMaterial = sprite;
  } else {
    for (VeskEditBlendMode mode : item.SourceTextureBlendMode) {
      // Each listed mode needs its own copy, since a material holds one blend keyword at a time.
      // The brush owns the copies, while PainterMaterial merely points at one.
      auto copy = std::make_unique<vesk::Material>(*sprite);
      configure(*copy, mode);
      textureBrush->BrushPaintMaterials.push_back(std::move(copy));
    }
    textureBrush->PainterMaterial = textureBrush->BrushPaintMaterials.front().get();
  }
  textureBrush->EnableRandomIndex = item.EnableRandomSpriteIndex;
  textureBrush->BrushSizeCalculateMode = item.BrushSizeCalculateMode;
  textureBrush->EnableRotate = item.EnableRotate;
  UseItemSizes(*textureBrush, item);
  textureBrush->SetBrushTextures(std::move(images));
  textureBrush->PainterTargetTexture = currentEffectRenderTexture.get();
  // Read from the brush because images has been moved from by now. With two or more images
  // KalBrush::Paint takes the straight path instead of the smoothed one.
  textureBrush->EnableSmoothPoint = textureBrush->BrushTextures().size() < 2;
  // UpdateBrush drops the size record and the camera of a disabled brush, so enabling has to come
  // before that call.
  textureBrush->SetEnabled(true);
}

void KalBrushControl::SetUpPen(BrushSourceItem& item) {
  std::vector<vesk::Texture*> images = Images(item);
  vesk::Material* pen = ColorMaterial();
  if (images.empty() || !textureBrush || !pen) return;
  pen->SetMainTexture(hardStampTexture_.get());
  textureBrush->PainterTargetTexture = currentEffectRenderTexture.get();
  textureBrush->PainterMaterial = pen;
  textureBrush->EnableRandomIndex = item.EnableRandomSpriteIndex;
  // Has an effect only if EnableRotate is also on: PaintSmoothed otherwise keeps the angle at 0.
  // With both, each stamp gets a random angle between 0 and 360 degrees.
  textureBrush->EnableRandomRotate = true;
  UseItemSizes(*textureBrush, item);
  // Decides how PaintSmoothed rounds the stamp count: a 25 pixel piece with 10 pixel spacing gets
  // 3 stamps when on, 2 when off.
  textureBrush->AutoAdjustPaintInterval = item.AutoAdjustPaintInterval;
  textureBrush->EnableSmoothPoint = true;
  textureBrush->EnableRotate = item.EnableRotate;
  // Each stamp draws its own nib image (set per stamp); the material's own texture is
  // only a stand-in.
  pen->SetMainTexture(currentEffectRenderTexture.get());
  textureBrush->SetBrushTextures(std::move(images));
  pen->SetColor("_TintColor", item.BrushColor);
  textureBrush->SetEnabled(true);
}

void KalBrushControl::SetUpPainterly(BrushSourceItem& item) {
  std::vector<vesk::Texture*> images = Images(item);
  if (images.empty() || !ormoBrush) return;
  const BrushType type = item.BrushSourceType;
  const bool pastose = type == BrushType::Ormo_Pastose || type == BrushType::Ormo_Pastose_Old;
  // Fetched before the brush is touched, so a missing material leaves its settings unchanged.
  vesk::Material* material = BrushMaterial(pastose ? "ormo_brush/kal_brush_ormo_tex_alpha_split_common"
                                                   : "ormo_brush/kal_brush_ormo_tex_cg_common");
  if (!material) return;
  ormoBrush->MinRotateRange = 18;
  ormoBrush->EnableRotate = type != BrushType::Ormo_MultiBrush;
  ormoBrush->EnableRandomOffest = true;
  UseItemSizes(*ormoBrush, item);
  // Fixed here whatever the item asks for: the normalised size sets the stamp's height, and the
  // width follows the image's proportions.
  ormoBrush->BrushSizeCalculateMode = KalBrushSizeCalculateMode::BaseHeight;
  ormoBrush->PainterMaterial = material;
  if (pastose) {
    std::vector<vesk::Texture*> stamps, alphas;
    // The source list alternates stamp and alpha. Of four images, 0 and 2 become stamps and 1 and
    // 3 alphas, so equal indices in the two lists belong together.
    for (size_t i = 0; i < images.size(); ++i) (i % 2 == 0 ? stamps : alphas).push_back(images[i]);
    ormoBrush->SetBrushTextures(std::move(stamps));
    ormoBrush->BrushAlphaTextures = std::move(alphas);
  } else {
    ormoBrush->SetBrushTextures(std::move(images));
  }
  ormoBrush->PainterTargetTexture = currentEffectRenderTexture.get();
  ormoBrush->MosaicType = type;
  material->SetFloat(p_effect_intensity_id, item.BrushDefaultEffectIntensity);
  // Selects PaintStraight, which steps along the line between touches at least 5 pixels at a time.
  ormoBrush->EnableSmoothPoint = false;
  ormoBrush->SetEnabled(true);
}

}  // namespace VeskEditEngine::Brush
