/*
 * Keeps one sticker image with its placement and records the commands that lay it over a picture
 * and write its coverage to a mask. Prepare, SetSticker and UpdateStickerTransformation belong in
 * that order: the base size comes from the canvas width, and the matrix from the base size.
 * Whether the sticker shows is held only in the material's mode, so hiding it keeps image and
 * matrix. Record copies the background first when the output is another texture; when both are the
 * same it draws in place and keeps the covered pixels, so that a later run can put them back.
 */
#include "id_photo/id_photo_sticker.h"

#include <string>
#include <vector>

#include "algorithms/edit_extension_methold.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {
namespace {

std::string Joined(float a, float b, float c) {
  return VeskLogger::TextOf(a) + "," + VeskLogger::TextOf(b) + "," + VeskLogger::TextOf(c);
}

}  // namespace

IDPhotoSticker::IDPhotoSticker()
    : stickerMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))),
      defaultMesh(vesk::Mesh::CreateQuad()),
      alphaModeId_(vesk::Shader::PropertyToID("_AlphaMode")) {
  stickerMaterial->name = "stickerMaterial";
  stickerMaterial->SetInt(alphaModeId_, 0);
}

IDPhotoSticker::~IDPhotoSticker() = default;

// The sticker stays hidden after this until SetSticker shows it. `canvasSize` must be set before
// an image loads, as the load derives the sticker's base size from its width.
void IDPhotoSticker::Prepare(vesk::Vector2 canvasSize, float halfFarClipPlane) {
  MarkChanged();
  this->canvasSize = canvasSize;
  this->halfFarClipPlane = halfFarClipPlane;
  stickerMaterial->SetInt(alphaModeId_, 0);
}

void IDPhotoSticker::SetSticker(const std::string& sticker) {
  MarkChanged();
  if (sticker.empty()) {
    CancelSticker();
    return;
  }
  const size_t slash = sticker.rfind('/');
  const std::string id = slash == std::string::npos ? sticker : sticker.substr(slash + 1);
  // Only the part after the last slash is compared, so "a/star.png" and "b/star.png" count as one
  // sticker and the second is not loaded. The matrix is left as it was.
  if (stickerID && *stickerID == id && stickerTex) {
    stickerMaterial->SetInt(alphaModeId_, 1);
    return;
  }
  std::unique_ptr<vesk::Texture2D> image =
      EditExtensionMethold::ImagePathToTexture2D(sticker, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point);
  if (!image) {
    stickerMaterial->SetInt(alphaModeId_, 0);
    VeskLogger::Log("[错误❌]   贴纸加载错误，渲染效果为透明，请检查贴纸路径：" + sticker);
    return;
  }
  const int w = image->width(), h = image->height();
  if (stickerTex && (stickerTex->width() != w || stickerTex->height() != h)) {
    stickerMaterial->SetInt(alphaModeId_, 0);
    stickerTex->Release();
    stickerTex->SetSize(w, h);
  } else if (!stickerTex) {
    stickerTex = std::make_unique<vesk::RenderTexture>(w, h, 0, vesk::RenderTextureFormat::ARGB32);
    stickerTex->name = "stickerTex";
  }
  if (!stickerTex->Create()) {  // Create has logged why
    stickerMaterial->SetInt(alphaModeId_, 0);
    return;
  }
  {
    const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
    vesk::Graphics::Blit(image.get(), stickerTex.get());
  }

  stickerMaterial->SetMainTexture(stickerTex.get());
  stickerMaterial->SetInt(alphaModeId_, 1);
  // Recorded only once the image is in place, so a failed load cannot make its own name pass the
  // comparison above.
  stickerID = id;
  // A 200 x 100 image on a canvas 1000 wide gets 1000 x 500; at scale 0.5 the matrix then makes it
  // 500 x 250. The matrix is not rebuilt here, so a new image needs UpdateStickerTransformation
  // after it.
  stickerRealSize = {canvasSize.x, canvasSize.x * float(h) / float(w)};
}

void IDPhotoSticker::UpdateStickerTransformation(vesk::Vector2 normalizePos, float rotateAngle, float scale) {
  MarkChanged();
  // Moves the origin from the picture's corner to its centre: on a 1000 x 1400 canvas (0.75, 0.5)
  // becomes (250, 0).
  const vesk::Vector3 position{(normalizePos.x - 0.5f) * canvasSize.x, (normalizePos.y - 0.5f) * canvasSize.y,
                               halfFarClipPlane};
  VeskLogger::Log("贴纸渲染坐标：" + Joined(position.x, position.y, position.z));
  const vesk::Quaternion rotation = vesk::Quaternion::AroundZ(rotateAngle);
  VeskLogger::Log("贴纸渲染旋转：" + Joined(rotation.x, rotation.y, rotation.z));
  const vesk::Vector3 size{stickerRealSize.x * scale, stickerRealSize.y * scale, 1};
  VeskLogger::Log("贴纸渲染缩放：" + Joined(size.x, size.y, size.z));
  matrix = vesk::Matrix4x4::TRS(position, rotation, size);
}

void IDPhotoSticker::CancelSticker() {
  MarkChanged();
  stickerMaterial->SetInt(alphaModeId_, 0);
}

void IDPhotoSticker::Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex,
                             vesk::RenderTexture* OutputTex) {
  // The input doubles as the mask target, which works because RepaintInto records the copy to
  // OutputTex before DrawMask clears it.
  RepaintInto(commandBuffer, InputTex, OutputTex, InputTex);
}

void IDPhotoSticker::RepaintInto(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex,
                                 vesk::RenderTexture* OutputTex, vesk::RenderTexture* maskTex) {
  if (!stickerTex) {
    stickerMaterial->SetMainTexture(nullptr);
    stickerMaterial->SetInt(alphaModeId_, 0);
  }
  VeskLogger::Log("贴纸渲染Mode:" + std::to_string(alphaMode()));
  commandBuffer.CopyTexture(InputTex, OutputTex);
  // Any other mode draws the sticker with no coverage: nothing to draw.
  const bool shown = alphaMode() == 1;
  if (shown) {
    commandBuffer.SetRenderTarget(OutputTex);
    commandBuffer.DrawMesh(defaultMesh.get(), matrix, stickerMaterial.get());
  }
  DrawMask(commandBuffer, maskTex, shown);
}

void IDPhotoSticker::DrawMask(vesk::CommandBuffer& commands, vesk::RenderTexture* mask, bool shown) {
  if (!mask->Create()) {
    VeskLogger::LogError("IDPhotoSticker: no room for the sticker mask; the saved picture has no sticker alpha");
    return;
  }
  // Transparent black, so the mask's alpha is the sticker's coverage alone.
  commands.SetRenderTarget(mask);
  commands.ClearRenderTarget(false, true, vesk::Color::clear());
  if (shown) commands.DrawMesh(defaultMesh.get(), matrix, stickerMaterial.get());
}

ChainStage::Declaration IDPhotoSticker::Declare() const {
  using enum ChainImage;
  return {.name = "sticker", .reads = {Background}, .writes = {Output, StickerMask}, .inPlace = true};
}

void IDPhotoSticker::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  using enum ChainImage;
  vesk::Texture* background = t.Read(Background);
  vesk::RenderTexture* output = t.Write(Output);
  vesk::RenderTexture* mask = t.Write(StickerMask);
  if (background != output) {
    RepaintInto(commands, background, output, mask);
    return;
  }
  // In place: the sticker goes over the background in its target, and the part of the
  // background under it is kept here, so the next run that starts here (the sticker
  // moved) first puts that part back.
  if (!t.Holds(Background) && keptWindow_.width > 0) {
    // Must come before KeepUnder, which would otherwise copy the old sticker as if it were
    // background.
    restore_.RecordIntoWindow(commands, keptUnder_.get(), output, keptWindow_);
  }
  // Cleared after the restore has used it; if nothing is drawn below, the next run then finds no
  // window to restore.
  keptWindow_ = {};
  const bool shown = alphaMode() == 1;
  if (shown) {
    std::vector<vesk::Vector3> corners;
    for (const vesk::Vector3& v : defaultMesh->vertices()) corners.push_back(matrix.MultiplyPoint(v));
    // The quad's filtered edge reaches a little beyond its corners.
    constexpr int kMargin = 2;
    const vesk::Rect window = PixelsCovering(corners, output->width(), output->height(), kMargin);
    // Drawn only when the pixels beneath were kept, because a sticker without that copy could not
    // be taken off again in place.
    if (KeepUnder(commands, output, window)) {
      commands.SetRenderTarget(output);
      commands.DrawMesh(defaultMesh.get(), matrix, stickerMaterial.get());
    }
  }
  // The chain's mask is made once a sticker first shows; until then, not made, it means
  // "no sticker" to its readers.
  if (shown || mask->IsCreated()) DrawMask(commands, mask, shown);
}

bool IDPhotoSticker::KeepUnder(vesk::CommandBuffer& commands, vesk::RenderTexture* picture, const vesk::Rect& window) {
  if (window.width <= 0 || window.height <= 0) return false;  // off the picture: nothing to draw
  const int w = int(window.width), h = int(window.height);
  // A sticker that moves without changing its window size reuses the copy: the restore was
  // recorded first, so it reads the old pixels before the take overwrites them.
  if (!keptUnder_ || keptUnder_->width() != w || keptUnder_->height() != h) {
    // This run's restore may still read the old copy: it lives until the list has run.
    retiredUnder_ = std::move(keptUnder_);
    keptUnder_ = std::make_unique<vesk::RenderTexture>(w, h);
    keptUnder_->name = "IP_StickerUnder";
    if (!keptUnder_->Create()) {
      VeskLogger::LogError("IDPhotoSticker: no room for the picture under the sticker; sticker not drawn");
      keptUnder_.reset();
      return false;
    }
  }
  if (!take_.RecordWindow(commands, picture, keptUnder_.get(), {window.x, window.y})) {
    VeskLogger::LogError("IDPhotoSticker: the copy shader is unavailable; sticker not drawn");
    return false;
  }
  // Set last, so a window with a width means keptUnder_ holds the pixels for it.
  keptWindow_ = window;
  return true;
}

void IDPhotoSticker::Cleanup() {
  MarkChanged();
  keptUnder_.reset();
  retiredUnder_.reset();
  // Record restores whenever this window has a width, so it must be emptied together with the
  // copy.
  keptWindow_ = {};
  stickerMaterial->SetMainTexture(nullptr);
  stickerTex.reset();
  // The image is gone: the same file name must load it again.
  stickerID.reset();
}

int IDPhotoSticker::alphaMode() const { return stickerMaterial->GetInt(alphaModeId_); }

}  // namespace VeskEditEngine::IDPhoto
