// The PNG layouts photographs come in (8-bit RGB or RGBA, not interlaced), decoded in two
// tight passes: the whole image data inflated at once by libdeflate (several times
// zlib's speed on large pictures), then the row filters undone straight into the
// bottom-row-first RGBA rows. Everything else, and every damaged file, is left to
// libpng, which decodes it or says why it cannot.
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/io/codec_detail.h"
#include "platform/io/wipe.h"

namespace vesk::codec {
namespace {

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The image data of a PNG whose chunks are all whole and whose critical chunks pass their
// checksum, with its layout; false for anything unusual.
struct DirectLayout {
  int channels = 0;                      // 3 or 4
  std::vector<std::span<const uint8_t>> data;  // the IDAT payloads in order
};

bool ReadChunks(std::span<const uint8_t> bytes, DirectLayout& layout) {
  size_t at = 8;
  bool header = false;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = BigEndian(&bytes[at]);
    const uint8_t* type = &bytes[at + 4];
    if (length > bytes.size() - at - 12) return false;  // truncated: libpng says so
    const std::span<const uint8_t> payload = bytes.subspan(at + 8, length);
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && libdeflate_crc32(0, type, 4 + size_t{length}) != BigEndian(&bytes[at + 8 + length])) {
      return false;
    }
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // 8 bits, RGB (2) or RGBA (6), deflate, the one filter method, not interlaced.
      if (header || length != 13 || payload[8] != 8 || (payload[9] != 2 && payload[9] != 6) || payload[10] != 0 ||
          payload[11] != 0 || payload[12] != 0) {
        return false;
      }
      layout.channels = payload[9] == 6 ? 4 : 3;
      header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!header) return false;
      layout.data.push_back(payload);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      return header && !layout.data.empty();
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      return false;  // a transparent colour: libpng turns it into alpha
    } else if (critical && std::memcmp(type, "PLTE", 4) != 0) {
      return false;  // an unknown critical chunk: libpng refuses the file
    }
    at += 12 + size_t{length};
  }
  return false;  // no IEND: possibly cut short, libpng decides
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter: `in` the filtered bytes, `above` the previous unfiltered row
// (zeros for the first), `out` the unfiltered row; `bpp` bytes per pixel.
template <int bpp>
bool Unfilter(uint8_t filter, const uint8_t* in, const uint8_t* above, uint8_t* out, size_t n) {
  switch (filter) {
    case 0:
      std::memcpy(out, in, n);
      return true;
    case 1:
      for (size_t i = 0; i < bpp; ++i) out[i] = in[i];
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + out[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = uint8_t(in[i] + above[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + (above[i] >> 1));
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + ((out[i - bpp] + above[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + above[i]);  // Paeth(0, b, 0) is b
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + Paeth(out[i - bpp], above[i], above[i - bpp]));
      return true;
    default:
      return false;
  }
}

// Unfilters every row of `raw` (top row first, each led by its filter byte) into `image`
// (bottom row first), widening RGB to opaque RGBA on the way.
template <int bpp>
bool UnfilterRows(const uint8_t* raw, Image& image) {
  const size_t w = size_t(image.width), h = size_t(image.height);
  const size_t rowBytes = w * bpp;
  // RGB rows are unfiltered into two alternating rows of their own, then widened.
  std::vector<uint8_t> rows(bpp == 4 ? 0 : 2 * rowBytes);
  std::vector<uint8_t> zeros(rowBytes, 0);
  const uint8_t* above = zeros.data();
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* in = raw + y * (rowBytes + 1);
    uint8_t* out = image.pixel(0, int(h - 1 - y));
    uint8_t* row = bpp == 4 ? out : rows.data() + (y % 2) * rowBytes;
    if (!Unfilter<bpp>(in[0], in + 1, above, row, rowBytes)) return false;
    if constexpr (bpp == 3) {
      for (size_t x = 0; x < w; ++x) {
        out[4 * x] = row[3 * x], out[4 * x + 1] = row[3 * x + 1], out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 255;
      }
    }
    above = row;
  }
  if constexpr (bpp == 3) WipeBytes(rows);
  return true;
}

struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

}  // namespace

std::optional<Image> DecodePngDirect(std::span<const uint8_t> bytes, int64_t width, int64_t height) {
  DirectLayout layout;
  if (!ReadChunks(bytes, layout)) return std::nullopt;

  // One stream for libdeflate: a single IDAT is read in place, several are joined.
  std::vector<uint8_t> joined;
  std::span<const uint8_t> stream = layout.data.front();
  if (layout.data.size() > 1) {
    size_t total = 0;
    for (auto part : layout.data) total += part.size();
    joined.reserve(total);
    for (auto part : layout.data) joined.insert(joined.end(), part.begin(), part.end());
    stream = joined;
  }

  const size_t rawSize = size_t(height) * (size_t(width) * layout.channels + 1);
  const std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize]);
  Decompressor inflater;
  if (!raw || !inflater.d) return std::nullopt;
  size_t produced = 0;  // libdeflate may stop short of the rows' size: a damaged file
  const bool inflated = libdeflate_zlib_decompress(inflater.d, stream.data(), stream.size(), raw.get(), rawSize,
                                                   &produced) == LIBDEFLATE_SUCCESS &&
                        produced == rawSize;
  std::optional<Image> image;
  if (inflated) {
    image.emplace();
    image->width = int(width);
    image->height = int(height);
    image->rgba.resize(size_t(width) * size_t(height) * 4);
    const bool unfiltered =
        layout.channels == 4 ? UnfilterRows<4>(raw.get(), *image) : UnfilterRows<3>(raw.get(), *image);
    if (!unfiltered) {
      WipeBytes(image->rgba);
      image.reset();
    }
  }
  // The inflated rows are the user's picture too.
  WipeBytes({raw.get(), rawSize});
  if (!joined.empty()) WipeBytes(joined);
  return image;
}

}  // namespace vesk::codec
