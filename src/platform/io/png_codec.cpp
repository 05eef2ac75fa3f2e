// PNG through libpng. libpng reports errors by longjmp, so every libpng call sits in a
// small function that owns the setjmp and holds no C++ object with a destructor; buffers
// are allocated by the callers, outside those functions, and the libpng structs are freed
// by an RAII owner whatever happens.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/io/codec_detail.h"

namespace vesk {
namespace codec {
namespace {

// libpng's error pointer: the text of the first error, for the one log line.
struct PngFailure {
  char message[200] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  if (failure && failure->message[0] == '\0') {
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
  }
  png_longjmp(png, 1);
}

// Warnings (odd ancillary chunks, known bad colour profiles) do not stop a decode.
void onPngWarning(png_structp, png_const_charp) {}

class PngReadStruct {
 public:
  explicit PngReadStruct(PngFailure* failure) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, onPngError, onPngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReadStruct() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;
  bool valid() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

class PngWriteStruct {
 public:
  explicit PngWriteStruct(PngFailure* failure) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, onPngError, onPngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngWriteStruct() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  PngWriteStruct(const PngWriteStruct&) = delete;
  PngWriteStruct& operator=(const PngWriteStruct&) = delete;
  bool valid() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "the file is truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

struct MemorySink {
  std::vector<uint8_t>* out;
};

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
  bool full = false;
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    full = true;
  }
  // Outside the catch block: longjmp must not leave one.
  if (full) png_error(png, "out of memory");
}

void flushMemory(png_structp) {}

// Reads up to the first image data and sets up the transforms to 8-bit RGBA.
bool readHeader(const PngReadStruct& reader, MemorySource* source, const DecodeLimits& limits,
                png_uint_32* width, png_uint_32* height) {
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, readFromMemory);
  // A second guard behind the size check done on the raw header.
  png_set_user_limits(png, static_cast<png_uint_32>(limits.maxDimension),
                      static_cast<png_uint_32>(limits.maxDimension));
  png_read_info(png, info);

  int bitDepth = 0;
  int colorType = 0;
  png_get_IHDR(png, info, width, height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  if (bitDepth == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  const bool hasAlpha =
      (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (!hasAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
      png_get_rowbytes(png, info) != png_size_t{*width} * 4) {
    png_error(png, "unsupported pixel layout");
  }
  return true;
}

bool readRows(const PngReadStruct& reader, png_bytepp rows) {
  png_structp png = reader.png();
  if (setjmp(png_jmpbuf(png))) return false;
  // All passes of an interlaced file; the chunks after the image data are not needed.
  png_read_image(png, rows);
  return true;
}

// How hard the encoder works: zlib's level, the row filters it may pick from, and zlib's
// match strategy.
struct PngEffort {
  int zlibLevel;
  int filters;
  int strategy;
};

bool writeImage(const PngWriteStruct& writer, MemorySink* sink, png_uint_32 width,
                png_uint_32 height, const PngEffort& effort, png_bytepp rows) {
  png_structp png = writer.png();
  png_infop info = writer.info();
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, writeToMemory, flushMemory);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, effort.zlibLevel);
  png_set_compression_strategy(png, effort.strategy);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, effort.filters);
  png_set_compression_buffer_size(png, 1 << 20);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Width and height straight from the IHDR chunk, which a valid PNG holds right after its
// signature; read by hand so the limits are checked before libpng allocates a thing.
bool peekSize(std::span<const uint8_t> bytes, int64_t* width, int64_t* height) {
  if (bytes.size() < 8 + 8 + 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
  const auto big = [&](size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
  };
  *width = big(16);
  *height = big(20);
  return true;
}

}  // namespace

bool DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what,
               RowTarget& target) {
  int64_t width = 0;
  int64_t height = 0;
  if (!peekSize(bytes, &width, &height)) {
    LogDecodeFailure(what, "PNG without an image header");
    return false;
  }
  if (!WithinLimits(width, height, limits, what)) return false;
  if (DecodePngDirect(bytes, int(width), int(height), target)) return true;

  PngFailure failure;
  PngReadStruct reader(&failure);
  if (!reader.valid()) {
    LogDecodeFailure(what, "out of memory");
    return false;
  }
  MemorySource source{bytes.data(), bytes.size(), 0};
  png_uint_32 w = 0;
  png_uint_32 h = 0;
  if (!readHeader(reader, &source, limits, &w, &h)) {
    LogDecodeFailure(what, failure.message);
    return false;
  }
  // The header libpng read is the one checked above.
  if (w != width || h != height) {
    LogDecodeFailure(what, "inconsistent PNG header");
    return false;
  }

  uint8_t* pixels = target.Pixels(int(w), int(h));
  if (pixels == nullptr) {
    LogDecodeFailure(what, "out of memory");
    return false;
  }
  // Bottom row first: the file's first (top) row goes to the end of the buffer.
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + size_t{h - 1 - y} * w * 4;
  if (!readRows(reader, rows.data())) {
    LogDecodeFailure(what, failure.message);
    return false;
  }
  // Interlaced files fill every row in each pass: only the end tells a row is done.
  target.RowsDone(int(h));
  return true;
}

bool PngHeaderSize(std::span<const uint8_t> bytes, int* width, int* height) {
  int64_t w = 0, h = 0;
  if (!peekSize(bytes, &w, &h) || w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

}  // namespace codec

namespace {

std::vector<uint8_t> encodePng(const Image& image, const codec::PngEffort& effort) {
  codec::PngFailure failure;
  codec::PngWriteStruct writer(&failure);
  if (!writer.valid()) {
    codec::LogEncodeFailure("Png", "out of memory");
    return {};
  }
  std::vector<uint8_t> out;
  out.reserve(image.rgba.size() / 2);
  codec::MemorySink sink{&out};
  // Top row first in the file, from the bottom-row-first pixels.
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.pixel(0, image.height - 1 - y));
  }
  if (!codec::writeImage(writer, &sink, static_cast<png_uint_32>(image.width),
                         static_cast<png_uint_32>(image.height), effort, rows.data())) {
    codec::LogEncodeFailure("Png", failure.message);
    return {};
  }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image, int zlibLevel) {
  if (!codec::EncodableImage(image, "Png")) return {};
  if (zlibLevel < 0 || zlibLevel > 9) {
    codec::LogEncodeFailure("Png", "zlib level " + std::to_string(zlibLevel) + " is not 0..9");
    return {};
  }
  // The Up filter alone costs least and compresses photographs as well as any single
  // filter; only the top levels, where size matters more than time, try them all per row.
  const int filters = zlibLevel == 0  ? PNG_FILTER_NONE
                      : zlibLevel < 7 ? PNG_FILTER_UP
                                      : PNG_ALL_FILTERS;
  return encodePng(image, {zlibLevel, filters, Z_FILTERED});
}

std::vector<uint8_t> EncodePngFast(const Image& image) {
  if (!codec::EncodableImage(image, "Png")) return {};
  // Filtered photographs leave residuals that long-distance matching barely shrinks, so
  // run-length matching gets level 6's size in a fraction of its time.
  return encodePng(image, {1, PNG_FILTER_UP, Z_RLE});
}

}  // namespace vesk
