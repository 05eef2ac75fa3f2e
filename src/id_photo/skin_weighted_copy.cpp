/*
 * Redraws the picture `bilateral` through a material that also gets the face mask, into a target
 * kScale times its size that the object keeps and reuses between calls.
 */
#include "id_photo/skin_weighted_copy.h"

#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/log/log.h"

namespace VeskEditEngine::IDPhoto {

SkinWeightedCopy::SkinWeightedCopy() : material_(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))) {
  material_->name = "SkinWeightedCopy";
}

SkinWeightedCopy::~SkinWeightedCopy() = default;

// The result stays owned here: the next successful Make overwrites it, and a Make with another
// size or Release frees it. Null means a missing input, no shader or no target.
vesk::Texture* SkinWeightedCopy::Make(vesk::Texture* bilateral, vesk::Texture* faceMask) {
  if (bilateral == nullptr || faceMask == nullptr || !material_->shader()) return nullptr;
  const int w = bilateral->width() * kScale, h = bilateral->height() * kScale;
  if (!target_ || target_->width() != w || target_->height() != h) {
    target_ = std::make_unique<vesk::RenderTexture>(w, h);
    target_->name = "IP_SkinWeightedBilateral";
    if (!target_->Create()) {
      vesk::log::error("SkinWeightedCopy: cannot create " + target_->name);
      // Dropped so that the next call tries again, rather than taking a target of matching size
      // that was never created.
      target_.reset();
      return nullptr;
    }
  }
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  material_->SetTexture("_MaskTex", faceMask);
  vesk::Graphics::Blit(bilateral, target_.get(), material_.get());
  // The material must not keep naming textures it does not own.
  material_->SetMainTexture(nullptr);
  material_->SetTexture("_MaskTex", nullptr);
  return target_.get();
}

void SkinWeightedCopy::Release() { target_.reset(); }

}  // namespace VeskEditEngine::IDPhoto
