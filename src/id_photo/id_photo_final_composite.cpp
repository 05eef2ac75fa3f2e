/*
 * Records the blit that produces the picture for saving, with the displayed output as its main
 * texture and the warped picture and three masks beside it. A mask that is absent or does not
 * count is replaced by a one-colour texture, so each mask slot is filled on every recording.
 */
#include "id_photo/id_photo_final_composite.h"

#include "id_photo/id_photo_change_background.h"
#include "id_photo/solid_texture.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::IDPhoto {

// The background stage is not owned and must outlive this object. Null is allowed: IDPhotoMain
// passes it until its stages are set, and the brush mask then never counts.
IDPhotoFinalComposite::IDPhotoFinalComposite(const IDPhotoChangeBackground* background)
    : background_(background),
      finalAlphaTextureMaterial_(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))),
      black_(SolidTexture({0, 0, 0, 0}, "IP_Black")),
      white_(SolidTexture({255, 255, 255, 255}, "IP_White")) {
  finalAlphaTextureMaterial_->name = "finalAlphaTextureMaterial";
}

IDPhotoFinalComposite::~IDPhotoFinalComposite() = default;

ChainStage::Declaration IDPhotoFinalComposite::Declare() const {
  using enum ChainImage;
  // Composed only when a save asks for it: the screen shows the output.
  return {.name = "final composite",
          .reads = {Output, Warped, WarpedMask, BrushMask, StickerMask},
          .writes = {Final},
          .onRequest = true};
}

void IDPhotoFinalComposite::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  using enum ChainImage;
  // Read at each recording, so a change of mode takes effect the next time the composite is drawn.
  const bool replaced = background_ != nullptr && background_->mode() != 0;
  vesk::Texture* person = t.Read(WarpedMask);
  vesk::Texture* brush = t.Read(BrushMask);
  vesk::Material& m = *finalAlphaTextureMaterial_;
  m.SetMainTexture(t.Read(Output));
  m.SetTexture("_OrgTex", t.Read(Warped));
  // Before any person mask has arrived the whole picture counts as foreground.
  m.SetTexture("_MaskTex", person != nullptr ? person : white_.get());
  // Black adds no coverage, so brush strokes leave the alpha alone while the original background
  // is kept.
  m.SetTexture("_BurshMskTex", replaced && brush != nullptr ? brush : black_.get());
  // No sticker mask until a sticker first shows.
  vesk::Texture* sticker = t.Read(StickerMask);
  m.SetTexture("_StickerMskTex", sticker != nullptr ? sticker : black_.get());
  commands.Blit(t.Read(Output), t.Write(Final), &m, 0);
}

}  // namespace VeskEditEngine::IDPhoto
