#pragma once

#include <memory>
#include <string_view>

#include "id_photo/chain_stage.h"
#include "platform/graphics/material.h"

namespace vesk {
class Texture2D;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoChangeBackground;

// The saved picture: the displayed result with an alpha channel that is the foreground's
// coverage (person mask, brush mask when the background is replaced, sticker). The last
// stage of the chain, kept up to date so that a save is only a read-back.
class IDPhotoFinalComposite final : public ChainStage {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/FinalAlpha";

  // `background` tells whether the background is replaced (the brush mask counts then).
  explicit IDPhotoFinalComposite(const IDPhotoChangeBackground* background);
  ~IDPhotoFinalComposite() override;

  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;

  const vesk::Material& material() const { return *finalAlphaTextureMaterial_; }

 private:
  const IDPhotoChangeBackground* background_;
  std::unique_ptr<vesk::Material> finalAlphaTextureMaterial_;
  // Transparent black and opaque white, for masks switched off or not there yet.
  std::unique_ptr<vesk::Texture2D> black_;
  std::unique_ptr<vesk::Texture2D> white_;
};

}  // namespace VeskEditEngine::IDPhoto
