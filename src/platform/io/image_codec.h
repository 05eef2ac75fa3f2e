#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/io/image.h"

namespace vesk {

// Limits a decoder checks before it allocates: files larger than these are refused.
struct DecodeLimits {
  int maxDimension = 16384;           // the device's largest texture size
  int64_t maxPixels = 64'000'000;     // pixel budget, against decompression bombs
};

// Decodes PNG or JPEG (told apart by their signatures) into RGBA8, bottom row first.
// On failure returns nothing and writes one log line naming `what` (usually the path).
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                 const std::string& what);

// Encoders take bottom-row-first pixels and write top row first, as the formats expect.
// `zlibLevel` 0..9; JPEG `quality` 1..100 (alpha is dropped). Empty on failure.
std::vector<uint8_t> EncodePng(const Image& image, int zlibLevel = 6);
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality = 95);

}  // namespace vesk
