/*
 * Holds the format-independent part of image decoding and the checks and log lines shared with the
 * encoders. DecodeImage wraps an empty Image in an ImageTarget and passes it to codec::Decode,
 * which checks the input's length, picks the decoder by signature and hands the target on. The
 * decoder asks the target for its buffer once it knows the picture's size. If it fails,
 * DecodeImage wipes the pixels before the Image is dropped.
 */
#include "platform/io/image_codec.h"

#include <cstring>
#include <new>

#include "platform/io/codec_detail.h"
#include "platform/io/wipe.h"
#include "platform/log/log.h"
#include "platform/runtime/populate_beside.h"

namespace vesk {
namespace codec {

void LogDecodeFailure(const std::string& what, const std::string& reason) {
  log::error("DecodeImage: cannot decode '" + what + "': " + reason);
}

// The format completes the function's name in the log: "Jpeg" gives "EncodeJpeg: ...".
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
  // Both limits are needed: with the defaults, 16384 x 16384 passes this test but is 268,435,456
  // pixels, over the budget of 64,000,000. A value equal to a limit passes, so 8000 x 8000 is just
  // accepted.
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
  // Widened before multiplying, as the product can exceed an int. The sizes must match because
  // Image::pixel checks no bounds, and an encoder walking the rows would read past a short vector.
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

// Looks at the first bytes only, each time after checking that they are there; a match does not
// mean the rest can be decoded.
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

namespace codec {

bool Decode(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what, RowTarget& target) {
  if (bytes.empty()) {
    LogDecodeFailure(what, "no data");
    return false;
  }
  if (bytes.size() > limits.maxBytes) {
    LogDecodeFailure(what, std::to_string(bytes.size()) + " bytes exceed the limit of " +
                               std::to_string(limits.maxBytes));
    return false;
  }
  // The decoders log their own failures, so these returns add no second line.
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return DecodePng(bytes, limits, what, target);
    case ImageFormat::Jpeg:
      return DecodeJpeg(bytes, limits, what, target);
    case ImageFormat::Unknown:
      break;
  }
  LogDecodeFailure(what, "not a PNG or JPEG image");
  return false;
}

namespace {

// Decodes into an Image's own vector.
class ImageTarget final : public RowTarget {
 public:
  explicit ImageTarget(Image& image) : image_(image) {}
  uint8_t* Pixels(int width, int height) override {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A second decoder asking with the same size gets the same buffer, rows already written
    // included. Sizes are positive by then, so a fresh 0 x 0 Image never matches.
    if (image_.width == width && image_.height == height) return image_.rgba.data();
    try {
      // Reserving first gives the block its final address, so the pages named below are the ones
      // the resize fills.
      image_.rgba.reserve(bytes);
      // A vector fills its new bytes with zeros, one page fault after the other: the
      // pages are backed beside that fill, ahead of it.
      const PopulateBeside backed({FreshBytes{std::span<uint8_t>(image_.rgba.data(), bytes)}});
      image_.rgba.resize(bytes);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    // Set only once the memory is there, since a matching size is what marks the buffer as ready.
    image_.width = width;
    image_.height = height;
    return image_.rgba.data();
  }

 private:
  // Borrowed: the Image must outlive the target, so DecodeImage declares it first.
  Image& image_;
};

}  // namespace
}  // namespace codec

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                 const std::string& what) {
  Image image;
  codec::ImageTarget target(image);
  if (!codec::Decode(bytes, limits, what, target)) {
    WipeBytes(image.rgba);  // whatever rows a failed decode wrote are the user's picture too
    return std::nullopt;
  }
  return image;
}

// An unknown signature gives false without a log line and leaves both outputs untouched.
bool ImageHeaderSize(std::span<const uint8_t> bytes, int* width, int* height) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return codec::PngHeaderSize(bytes, width, height);
    case ImageFormat::Jpeg:
      return codec::JpegHeaderSize(bytes, width, height);
    case ImageFormat::Unknown:
      break;
  }
  return false;
}

}  // namespace vesk
