#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "id_photo/chain_stage.h"
#include "id_photo/face_region.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace vesk {
class CommandBuffer;
}

namespace VeskEditEngine::IDPhoto {

// One sticker image placed on the picture (position, rotation, scale in picture pixels)
// and drawn last in the chain: once over the picture, and once alone on transparent black,
// which gives the sticker mask (its alpha is the sticker's coverage, its colour the
// sticker's colour times that coverage).
class IDPhotoSticker : public vesk::Component, public ChainStage {
 public:
  static constexpr std::string_view kShaderName = "VeskEditEngine/IDPhoto/Shader/Sticker";

  IDPhotoSticker();
  ~IDPhotoSticker() override;

  // Made when the component is created; owned by the stage. "_AlphaMode" 1 draws the
  // sticker with its own transparency, 0 draws it fully transparent.
  std::unique_ptr<vesk::Material> stickerMaterial;
  // A unit quad centred on the origin; `matrix` gives it place and size.
  std::unique_ptr<vesk::Mesh> defaultMesh;
  // The loaded sticker at its own size, or null.
  std::unique_ptr<vesk::RenderTexture> stickerTex;
  // File name part of the current sticker's path; none before the first load.
  std::optional<std::string> stickerID;
  vesk::Matrix4x4 matrix = vesk::Matrix4x4::identity();
  vesk::Vector2 canvasSize{1, 1};
  // The sticker's size at scale 1: as wide as the picture, with its own aspect.
  vesk::Vector2 stickerRealSize{0, 0};
  float halfFarClipPlane = 0;

  void Prepare(vesk::Vector2 canvasSize, float halfFarClipPlane);
  // Loads the image at `sticker` (a path), or shows the current one again when the file
  // name is the same. An empty path hides the sticker; a file that does not load hides it
  // and logs.
  void SetSticker(const std::string& sticker);
  // `normalizePos` (0.5, 0.5) is the picture's centre; `rotateAngle` in degrees,
  // counter-clockwise; `scale` 1 is as wide as the picture.
  void UpdateStickerTransformation(vesk::Vector2 normalizePos, float rotateAngle, float scale);
  // Hides the sticker; image and placement stay.
  void CancelSticker();
  // Records InputTex copied into OutputTex with the sticker over it, then InputTex
  // cleared to transparent black with the sticker alone in it. The list must run from a
  // camera whose view is the picture in pixels centred on the origin.
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex, vesk::RenderTexture* OutputTex);
  // The same with the sticker mask going to its own target, so the input survives.
  void RepaintInto(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex, vesk::RenderTexture* OutputTex,
                   vesk::RenderTexture* maskTex);

  // In the chain: the sticker over the background picture, in its target, and the sticker
  // mask.
  Declaration Declare() const override;
  void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) override;
  // Releases the image (a later SetSticker loads it again).
  void Cleanup();

  int alphaMode() const;

 private:
  // Records a copy of `window` of `picture` (the background about to be drawn over);
  // false, nothing to draw, when the window is empty or cannot be kept.
  bool KeepUnder(vesk::CommandBuffer& commands, vesk::RenderTexture* picture, const vesk::Rect& window);

  // The sticker alone on transparent black into `mask`, made here if it is not yet.
  void DrawMask(vesk::CommandBuffer& commands, vesk::RenderTexture* mask, bool shown);

  int alphaModeId_;
  // Drawing in place: the background under the sticker of the last run and where it was.
  std::unique_ptr<vesk::RenderTexture> keptUnder_, retiredUnder_;
  vesk::Rect keptWindow_;
  // Two copiers: a run records both a restore and a take, with different origins.
  PixelRegionCopy restore_, take_;
};

}  // namespace VeskEditEngine::IDPhoto
