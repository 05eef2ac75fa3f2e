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
  int maxDimension = 16384;             // the device's largest texture size
  int64_t maxPixels = 64'000'000;       // pixel budget, against decompression bombs
  uint64_t maxBytes = uint64_t{256} << 20;  // size of the encoded input
};

enum class ImageFormat { Unknown, Png, Jpeg };

// Tells the formats apart by their signatures.
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Width and height from a PNG's or a JPEG's header, read without decoding the picture;
// false for other files and unreadable headers. Not checked against any limit.
bool ImageHeaderSize(std::span<const uint8_t> bytes, int* width, int* height);

// Decodes PNG or JPEG (told apart by their signatures) into RGBA8, bottom row first.
// On failure returns nothing and writes one log line naming `what` (usually the path).
//
// PNG: every colour type and bit depth (palette, grey, grey + alpha, RGB, RGBA; 1 to 16
// bits; interlaced) becomes RGBA8; 16-bit samples are rounded to 8 bits; a tRNS chunk
// becomes alpha. JPEG: grey, RGB (YCbCr) and CMYK/YCCK; alpha is 255. Stored sample values
// are kept as they are: gamma, colour profiles and the EXIF orientation tag are ignored
// (the host names the picture's rotation itself). Truncated files are refused.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                 const std::string& what);

// Encoders take bottom-row-first pixels and write top row first, as the formats expect.
// They log one line and return nothing on failure.
//
// PNG is 8-bit RGBA. `zlibLevel` 0..9 is zlib's effort (0 stores). EncodePngFast uses
// run-length matching instead: on photographs it is as small as level 6 at about a tenth of
// the time (level 6 takes seconds for 12 megapixels); flat graphics come out a little
// larger than at level 6. Prefer it for pictures written within a frame.
std::vector<uint8_t> EncodePng(const Image& image, int zlibLevel = 6);
std::vector<uint8_t> EncodePngFast(const Image& image);

// JPEG `quality` 1..100; alpha is dropped. From quality 90 on, colour is kept at full
// resolution, so repeated saves of the same picture do not smear its colours.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality = 95);

}  // namespace vesk
