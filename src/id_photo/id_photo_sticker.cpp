#include "id_photo/id_photo_sticker.h"

#include <string>

#include "algorithms/edit_extension_methold.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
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
  stickerID = id;
  stickerRealSize = {canvasSize.x, canvasSize.x * float(h) / float(w)};
}

void IDPhotoSticker::UpdateStickerTransformation(vesk::Vector2 normalizePos, float rotateAngle, float scale) {
  MarkChanged();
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
  RepaintInto(commandBuffer, InputTex, OutputTex, InputTex);
}

void IDPhotoSticker::RepaintInto(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex,
                                 vesk::RenderTexture* OutputTex, vesk::RenderTexture* maskTex) {
  if (!stickerTex) {
    stickerMaterial->SetMainTexture(nullptr);
    stickerMaterial->SetInt(alphaModeId_, 0);
  }
  VeskLogger::Log("贴纸渲染Mode:" + std::to_string(alphaMode()));
  commandBuffer.Blit(InputTex, OutputTex);
  // Any other mode draws the sticker with no coverage: nothing to draw.
  const bool shown = alphaMode() == 1;
  if (shown) {
    commandBuffer.SetRenderTarget(OutputTex);
    commandBuffer.DrawMesh(defaultMesh.get(), matrix, stickerMaterial.get());
  }
  // Transparent black, so the mask's alpha is the sticker's coverage alone.
  commandBuffer.SetRenderTarget(maskTex);
  commandBuffer.ClearRenderTarget(false, true, vesk::Color::clear());
  if (shown) commandBuffer.DrawMesh(defaultMesh.get(), matrix, stickerMaterial.get());
}

ChainStage::Declaration IDPhotoSticker::Declare() const {
  using enum ChainImage;
  return {"sticker", {Background}, {Output, StickerMask}};
}

void IDPhotoSticker::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  using enum ChainImage;
  RepaintInto(commands, t.Read(Background), t.Write(Output), t.Write(StickerMask));
}

void IDPhotoSticker::Cleanup() {
  MarkChanged();
  stickerMaterial->SetMainTexture(nullptr);
  stickerTex.reset();
  // The image is gone: the same file name must load it again.
  stickerID.reset();
}

int IDPhotoSticker::alphaMode() const { return stickerMaterial->GetInt(alphaModeId_); }

}  // namespace VeskEditEngine::IDPhoto
