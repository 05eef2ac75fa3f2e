/*
 * Locates and decodes the built-in mask images and works out the pixel size of the mask that they
 * are drawn into.
 */
#include "face_model/face_mask.h"

#include <algorithm>
#include <cstdint>

#include "platform/io/image_codec.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/resources.h"

namespace VeskEditEngine {

std::string FaceMaskImageFile(std::string_view path) {
  return "textures/" + std::string(path) + ".png";
}

std::optional<vesk::Image> LoadFaceMaskImage(int index) {
  if (index < 0 || index >= static_cast<int>(kFaceMaskImagePaths.size())) {
    VeskLogger::LogWarning("Face mask image " + std::to_string(index) + " does not exist");
    return std::nullopt;
  }
  const std::string file = FaceMaskImageFile(kFaceMaskImagePaths[static_cast<size_t>(index)]);
  const auto bytes = vesk::Resources::Read(file);
  if (!bytes) return std::nullopt;  // Read has logged it
  return vesk::DecodeImage(*bytes, vesk::DecodeLimits{}, file);
}

FaceMaskSize ComputeFaceMaskSize(vesk::Vector2Int orgTextureSize) {
  const int64_t w = orgTextureSize.x, h = orgTextureSize.y;
  // This also keeps the division by w below from ever seeing zero.
  if (w <= 0 || h <= 0) return {};
  const int64_t panel = std::min<int64_t>(w / 2, 200);
  // Multiplying before dividing keeps the fraction until the end: 3000 x 4000 gives panel 200 and
  // height 200 * 4000 / 3000 = 266. A very wide picture can round down to height 0.
  return {static_cast<int>(panel), static_cast<int>(panel * h / w)};
}

}  // namespace VeskEditEngine
