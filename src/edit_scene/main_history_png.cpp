/*
 * Turns a texture's CPU pixels into the bytes of a PNG file, picking the codec's run-length or
 * zlib encoder by a compile-time constant.
 */
#include "edit_scene/main_history_png.h"

#include "platform/graphics/texture_2d.h"
#include "platform/io/image.h"
#include "platform/io/image_codec.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Message {

std::vector<uint8_t> EncodeMainHistoryPicture(const vesk::Texture2D& pixels) {
  const auto raw = pixels.GetRawTextureData();
  if (pixels.format() != vesk::TextureFormat::RGBA32 || raw.empty()) {
    VeskLogger::LogError("EncodeMainHistoryPicture: the picture has no 8-bit RGBA pixels");
    return {};
  }
  // The encoders take an Image that owns its bytes, hence the copy of the raw pixels.
  vesk::Image image{pixels.width(), pixels.height(), std::vector<uint8_t>(raw.begin(), raw.end())};
  return kMainHistoryPngRunLength ? vesk::EncodePngFast(image) : vesk::EncodePng(image, kMainHistoryPngZlibLevel);
}

}  // namespace VeskEditEngine::Message
