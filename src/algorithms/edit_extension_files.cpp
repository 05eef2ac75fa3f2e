// Pictures and bare pixel files into textures, for EditExtensionMethold.
#include "algorithms/edit_extension_methold.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl/capabilities.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {
namespace {

// Picture bytes may be private (a user's photo): leave nothing behind in freed memory.
void Wipe(std::vector<uint8_t>& bytes) { std::fill(bytes.begin(), bytes.end(), uint8_t{0}); }

}  // namespace

// First half of the two-step load. The bytes belong to the caller and are meant to go on to
// DecodeImageFile, which clears them.
std::optional<std::vector<uint8_t>> EditExtensionMethold::ReadImageFile(const std::string& path) {
  if (path.empty() || !vesk::FileSystem::FileExists(path)) {
    VeskLogger::LogError("Extension ImagePathToTexture2D , File Not Found : " + path);
    return std::nullopt;
  }
  return vesk::FileSystem::ReadFile(path);  // ReadFile logs why it cannot
}

vesk::DecodeLimits EditExtensionMethold::ImageFileLimits() {
  vesk::DecodeLimits limits;
  // The device can be asked for its limit only while a context is current; otherwise the default
  // maxDimension stays.
  if (vesk::gl::HasCurrentContext()) limits.maxDimension = vesk::gl::MaxTextureSize();
  // A budget of zero or less counts as no budget. Taking the minimum means the budget can tighten
  // the default pixel limit but not raise it.
  if (vesk::Graphics::maxImagePixels() > 0) {
    limits.maxPixels = std::min(limits.maxPixels, vesk::Graphics::maxImagePixels());
  }
  return limits;
}

// Takes the bytes by non-const reference because it overwrites them with zeros, whether or not the
// decode worked. The vector keeps its length, so the same buffer cannot be decoded a second time.
std::optional<vesk::Image> EditExtensionMethold::DecodeImageFile(std::vector<uint8_t>& bytes, const std::string& path,
                                                                 const vesk::DecodeLimits& limits) {
  std::optional<vesk::Image> image = vesk::DecodeImage(bytes, limits, path);
  Wipe(bytes);
  // An image without pixels counts as a failure, so callers need to test only the optional.
  if (image && image->empty()) return std::nullopt;
  return image;
}

// Loads in one go on the calling thread: the texture decodes the bytes itself, instead of going
// through DecodeImageFile.
std::unique_ptr<vesk::Texture2D> EditExtensionMethold::ImagePathToTexture2D(const std::string& path,
                                                                            vesk::TextureWrapMode wrapMode,
                                                                            vesk::FilterMode filterMode) {
  std::optional<std::vector<uint8_t>> bytes = ReadImageFile(path);
  if (!bytes) return nullptr;
  // The decoder gives the texture its real size and content.
  auto texture = std::make_unique<vesk::Texture2D>(2, 2);
  texture->name = path;
  texture->SetFilterMode(filterMode);
  texture->SetWrapMode(wrapMode);
  const bool decoded = texture->LoadImage(*bytes, vesk::Graphics::maxImagePixels());
  // Cleared before the result is tested, so the failure path leaves no picture bytes either.
  Wipe(*bytes);
  if (!decoded) return nullptr;  // the decoder has logged why
  return texture;
}

std::unique_ptr<vesk::Texture2D> EditExtensionMethold::RawTextureDataPathToTexture2D(
    const std::string& path, vesk::Vector2Int textureSize, vesk::TextureFormat tf, vesk::TextureWrapMode twm,
    vesk::FilterMode fm) {
  if (path.empty()) {
    VeskLogger::LogError("RawTextureDataPathToTexture2D : no path");
    return nullptr;
  }
  if (!vesk::FileSystem::FileExists(path)) {
    VeskLogger::LogError("RawTextureDataPathToTexture2D : File Not Found : " + path);
    return nullptr;
  }
  // The size is checked before the file is read, since the expected byte count is computed from
  // it.
  const int limit = vesk::gl::MaxTextureSize();
  if (textureSize.x <= 0 || textureSize.y <= 0 || textureSize.x > limit || textureSize.y > limit) {
    VeskLogger::LogError("RawTextureDataPathToTexture2D : size " + std::to_string(textureSize.x) + " x " +
                         std::to_string(textureSize.y) + " not possible for " + path);
    return nullptr;
  }
  // Widened to 64 bits before multiplying: 16384 x 16384 pixels of 16 bytes make 4294967296, which
  // would wrap to 0 in 32 bits.
  const uint64_t expected = uint64_t(textureSize.x) * uint64_t(textureSize.y) * uint64_t(vesk::BytesPerPixel(tf));
  // A longer file is refused by the read itself, before anything is allocated.
  std::optional<std::vector<uint8_t>> bytes = vesk::FileSystem::ReadFile(path, expected);
  if (!bytes) return nullptr;  // ReadFile has logged why
  // Catches files that are too short: a 2 x 2 RGBA32 texture needs 16 bytes, so a 12-byte file
  // stops here.
  if (bytes->size() != expected) {
    VeskLogger::LogError("RawTextureDataPathToTexture2D : " + std::to_string(bytes->size()) + " bytes in " + path +
                         ", " + std::to_string(expected) + " expected");
    return nullptr;
  }
  auto texture = std::make_unique<vesk::Texture2D>(textureSize.x, textureSize.y, tf);
  if (texture->width() == 0) return nullptr;  // the constructor has logged why
  texture->name = path;
  texture->SetWrapMode(twm);
  texture->SetFilterMode(fm);
  const bool loaded = texture->LoadRawTextureData(*bytes);
  // The texture has taken the data by now, so the buffer is cleared ahead of the success test.
  Wipe(*bytes);
  if (!loaded) return nullptr;
  texture->Apply();
  return texture;
}

// Loads the file into a temporary texture of the target's own size, then draws it over `rt`.
// Drawing starts only once loading has succeeded, which is what keeps `rt` untouched on failure.
bool EditExtensionMethold::RestoreFromSavedRowTextureData(vesk::RenderTexture& rt, const std::string& rawTextureDataPath,
                                                          vesk::TextureFormat rawDataFormat) {
  if (!vesk::FileSystem::FileExists(rawTextureDataPath)) {
    VeskLogger::LogError("RestoreFromSavedRowTextureData : File Not Found : " + rawTextureDataPath);
    return false;
  }
  // Passing TextureSize(rt) makes a file saved at another pixel count fail the length check. With
  // equal sizes and point sampling each texel lands on one pixel, unfiltered.
  std::unique_ptr<vesk::Texture2D> saved =
      RawTextureDataPathToTexture2D(rawTextureDataPath, TextureSize(rt), rawDataFormat, vesk::TextureWrapMode::Clamp,
                                    vesk::FilterMode::Point);
  if (!saved) return false;
  // The blit may switch the active target; this scope restores it on return.
  const vesk::ActiveTargetScope keepActive;
  vesk::Graphics::Blit(saved.get(), &rt);
  return true;
}

}  // namespace VeskEditEngine
