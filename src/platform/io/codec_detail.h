#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/io/image.h"
#include "platform/io/image_codec.h"

// Shared by the PNG and JPEG halves of the codec; internal to platform/io.
namespace vesk::codec {

// Writes the one failure line of a decode or an encode.
void LogDecodeFailure(const std::string& what, const std::string& reason);
void LogEncodeFailure(const char* format, const std::string& reason);

// Checks a size read from a header against the limits; logs and returns false when over.
bool WithinLimits(int64_t width, int64_t height, const DecodeLimits& limits,
                  const std::string& what);

// Whether `image` has a positive size and exactly width * height * 4 bytes.
bool EncodableImage(const Image& image, const char* format);

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                               const std::string& what);
// 8-bit RGB or RGBA PNGs that are not interlaced, of the size the header gave, decoded
// without libpng and several times faster. Nothing, and no log line, for any other layout
// or a damaged file: the caller then decodes with libpng, which logs why it cannot.
std::optional<Image> DecodePngDirect(std::span<const uint8_t> bytes, int64_t width, int64_t height);
std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                const std::string& what);

}  // namespace vesk::codec
