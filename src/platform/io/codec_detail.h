#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/io/image.h"
#include "platform/io/image_codec.h"

// Shared by the PNG and JPEG halves of the codec; internal to platform/io.
namespace vesk::codec {

// Where a decoder puts the picture: 8-bit RGBA rows, bottom row first, width * 4 bytes
// each. Decoders go from the top of the picture down, so they fill the buffer from its end.
class RowTarget {
 public:
  virtual ~RowTarget() = default;
  // The buffer for the picture, once its size is read and within the limits; null without
  // memory. A decoder that gives up may leave the file to another, which asks again with
  // the same size and gets the same buffer.
  virtual uint8_t* Pixels(int width, int height) = 0;
  // The top `rows` rows are written and stay as they are: a reader may take them now. Only
  // said of rows that a decode which goes on to fail would have left as they are too.
  virtual void RowsDone(int rows) { (void)rows; }
};

// Decodes PNG or JPEG into `target`; on failure false, with one log line naming `what`.
bool Decode(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what, RowTarget& target);

// Writes the one failure line of a decode or an encode.
void LogDecodeFailure(const std::string& what, const std::string& reason);
void LogEncodeFailure(const char* format, const std::string& reason);

// Checks a size read from a header against the limits; logs and returns false when over.
bool WithinLimits(int64_t width, int64_t height, const DecodeLimits& limits,
                  const std::string& what);

// Whether `image` has a positive size and exactly width * height * 4 bytes.
bool EncodableImage(const Image& image, const char* format);

bool DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what,
               RowTarget& target);
// 8-bit RGB or RGBA PNGs that are not interlaced, of the size the header gave, decoded
// without libpng and several times faster. False, with no log line and no row said to be
// done, for any other layout or a damaged file: the caller then decodes with libpng, which
// logs why it cannot.
bool DecodePngDirect(std::span<const uint8_t> bytes, int width, int height, RowTarget& target);
bool DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what,
                RowTarget& target);
// Width and height from a PNG's or a JPEG's header, read without decoding.
bool PngHeaderSize(std::span<const uint8_t> bytes, int* width, int* height);
bool JpegHeaderSize(std::span<const uint8_t> bytes, int* width, int* height);

}  // namespace vesk::codec
