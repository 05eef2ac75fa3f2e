#include "platform/io/image_codec.h"

#include <cstring>

#include "platform/io/codec_detail.h"
#include "platform/log/log.h"

namespace vesk {
namespace codec {

void LogDecodeFailure(const std::string& what, const std::string& reason) {
  log::error("DecodeImage: cannot decode '" + what + "': " + reason);
}

void LogEncodeFailure(const char* format, const std::string& reason) {
  log::error(std::string("Encode") + format + ": " + reason);
}

bool WithinLimits(int64_t width, int64_t height, const DecodeLimits& limits,
                  const std::string& what) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) {
    LogDecodeFailure(what, "invalid size " + size);
    return false;
  }
  if (width > limits.maxDimension || height > limits.maxDimension) {
    LogDecodeFailure(what, size + " exceeds the largest side of " +
                               std::to_string(limits.maxDimension));
    return false;
  }
  // Both sides are at most maxDimension (an int), so the product cannot overflow.
  if (width * height > limits.maxPixels) {
    LogDecodeFailure(what, size + " exceeds the budget of " + std::to_string(limits.maxPixels) +
                               " pixels");
    return false;
  }
  return true;
}

bool EncodableImage(const Image& image, const char* format) {
  if (image.empty()) {
    LogEncodeFailure(format, "empty image");
    return false;
  }
  const uint64_t expected = uint64_t(image.width) * uint64_t(image.height) * 4;
  if (image.rgba.size() != expected) {
    LogEncodeFailure(format, std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " image holds " + std::to_string(image.rgba.size()) +
                                 " bytes instead of " + std::to_string(expected));
    return false;
  }
  return true;
}

}  // namespace codec

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
    return ImageFormat::Png;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    return ImageFormat::Jpeg;
  }
  return ImageFormat::Unknown;
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                 const std::string& what) {
  if (bytes.empty()) {
    codec::LogDecodeFailure(what, "no data");
    return std::nullopt;
  }
  if (bytes.size() > limits.maxBytes) {
    codec::LogDecodeFailure(what, std::to_string(bytes.size()) + " bytes exceed the limit of " +
                                      std::to_string(limits.maxBytes));
    return std::nullopt;
  }
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return codec::DecodePng(bytes, limits, what);
    case ImageFormat::Jpeg:
      return codec::DecodeJpeg(bytes, limits, what);
    case ImageFormat::Unknown:
      break;
  }
  codec::LogDecodeFailure(what, "not a PNG or JPEG image");
  return std::nullopt;
}

}  // namespace vesk
