#include "id_photo/skin_weighted_copy.h"

#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/log/log.h"

namespace VeskEditEngine::IDPhoto {

SkinWeightedCopy::SkinWeightedCopy() : material_(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))) {
  material_->name = "SkinWeightedCopy";
}

SkinWeightedCopy::~SkinWeightedCopy() = default;

vesk::Texture* SkinWeightedCopy::Record(vesk::CommandBuffer& commands, vesk::Texture* bilateral,
                                        vesk::Texture* faceMask) {
  if (bilateral == nullptr || faceMask == nullptr || !material_->shader()) return nullptr;
  const int w = bilateral->width(), h = bilateral->height();
  if (!target_ || target_->width() != w || target_->height() != h) {
    target_ = std::make_unique<vesk::RenderTexture>(w, h);
    target_->name = "IP_SkinWeightedBilateral";
    if (!target_->Create()) {
      vesk::log::error("SkinWeightedCopy: cannot create " + target_->name);
      target_.reset();
      return nullptr;
    }
  }
  material_->SetTexture("_MaskTex", faceMask);
  commands.Blit(bilateral, target_.get(), material_.get());
  return target_.get();
}

void SkinWeightedCopy::Release() {
  material_->SetMainTexture(nullptr);
  material_->SetTexture("_MaskTex", nullptr);
  target_.reset();
}

}  // namespace VeskEditEngine::IDPhoto
