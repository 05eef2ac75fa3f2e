/*
 * Turns textures into JPEG or PNG bytes and picture files back into textures. Both encoders sort
 * their input by dynamic type: a CPU texture is encoded directly, a render target goes through
 * ReadBack first, and anything else is logged and gives an empty result. Callers such as
 * TextureSaver take an empty vector as failure.
 */
#include "history/texture_files.h"

#include <algorithm>
#include <optional>

#include "algorithms/edit_extension_methold.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common::TextureFiles {

std::unique_ptr<vesk::Texture2D> ReadBack(vesk::RenderTexture& renderTexture) {
  auto texture = std::make_unique<vesk::Texture2D>(renderTexture.width(), renderTexture.height(),
                                                   vesk::TextureFormat::RGBA32);
  if (texture->width() == 0) return nullptr;  // the constructor has logged the bad size
  // ReadPixels takes its pixels from the active target, so the scope must be in place before the
  // call; it ends on return, after the copy is complete.
  const vesk::ActiveTargetScope readFrom(&renderTexture);
  texture->ReadPixels(vesk::Rect{0, 0, static_cast<float>(renderTexture.width()),
                                 static_cast<float>(renderTexture.height())},
                      0, 0);
  return texture;
}

namespace {

// RGBA32 pixels go to the encoder with a single copy; other formats convert on the way.
std::vector<uint8_t> EncodeCpuTexture(const vesk::Texture2D& texture, int quality) {
  const std::span<const uint8_t> raw = texture.GetRawTextureData();
  // The raw bytes can serve as the image's pixels only when they are already RGBA32; an empty span
  // also takes the texture's own encoder.
  if (texture.format() != vesk::TextureFormat::RGBA32 || raw.empty()) return texture.EncodeToJPG(quality);
  const vesk::Image image{texture.width(), texture.height(), std::vector<uint8_t>(raw.begin(), raw.end())};
  return vesk::EncodeJpeg(image, quality);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(vesk::Texture& texture, int quality) {
  if (auto* cpu = dynamic_cast<vesk::Texture2D*>(&texture)) return EncodeCpuTexture(*cpu, quality);
  if (auto* target = dynamic_cast<vesk::RenderTexture*>(&texture)) {
    std::unique_ptr<vesk::Texture2D> copy = ReadBack(*target);
    // The copy is null when ReadBack could not create its texture.
    return copy ? EncodeCpuTexture(*copy, quality) : std::vector<uint8_t>{};
  }
  VeskLogger::LogError("Only CPU textures and render targets can be saved as pictures");
  return {};
}

std::vector<uint8_t> EncodePng(vesk::Texture& texture) {
  // Declared outside the branch because cpu points into it until the last pixel is read.
  std::unique_ptr<vesk::Texture2D> copy;
  auto* cpu = dynamic_cast<vesk::Texture2D*>(&texture);
  if (auto* target = dynamic_cast<vesk::RenderTexture*>(&texture)) {
    copy = ReadBack(*target);
    cpu = copy.get();
  }
  // Reached for other texture types and also after a failed ReadBack.
  if (cpu == nullptr) {
    VeskLogger::LogError("Only CPU textures and render targets can be saved as pictures");
    return {};
  }
  vesk::Image image{cpu->width(), cpu->height(), {}};
  // Widening to size_t first keeps the product out of int arithmetic; 4000 x 3000 pixels reserve
  // 48,000,000 bytes, so the loop below never reallocates.
  image.rgba.reserve(size_t(image.width) * image.height * 4);
  for (const vesk::Color32& c : cpu->GetPixels32()) image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
  return vesk::EncodePngFast(image);
}

std::unique_ptr<vesk::Texture2D> ImagePathToTexture2D(const std::string& path, vesk::TextureWrapMode wrapMode,
                                                      vesk::FilterMode filterMode) {
  return EditExtensionMethold::ImagePathToTexture2D(path, wrapMode, filterMode);
}

}  // namespace VeskEditEngine::Common::TextureFiles
