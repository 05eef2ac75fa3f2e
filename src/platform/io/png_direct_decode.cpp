// The PNG layouts photographs come in (8-bit RGB or RGBA, not interlaced), decoded in two
// tight passes: the whole image data inflated at once by libdeflate (several times
// zlib's speed on large pictures), then the row filters undone straight into the
// bottom-row-first RGBA rows, handed on in stripes as they are done. Everything else, and
// every damaged file, is left to libpng, which decodes it or says why it cannot.
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/io/codec_detail.h"
#include "platform/io/wipe.h"
#include "platform/io/wipe_beside.h"
#include "platform/runtime/populate_beside.h"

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

// Undoes one row's filter (0 to 4): `in` the filtered bytes, `above` the previous
// unfiltered row (zeros for the first), `out` the unfiltered row; `bpp` bytes per pixel.
template <int bpp>
void Unfilter(uint8_t filter, const uint8_t* in, const uint8_t* above, uint8_t* out, size_t n) {
  switch (filter) {
    case 0:
      std::memcpy(out, in, n);
      return;
    case 1:
      for (size_t i = 0; i < bpp; ++i) out[i] = in[i];
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + out[i - bpp]);
      return;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = uint8_t(in[i] + above[i]);
      return;
    case 3:
      for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + (above[i] >> 1));
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + ((out[i - bpp] + above[i]) >> 1));
      return;
    case 4:
      for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + above[i]);  // Paeth(0, b, 0) is b
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + Paeth(out[i - bpp], above[i], above[i - bpp]));
      return;
    default:
      return;  // never: the filters were checked first
  }
}

// Whether every row of `raw` names one of the five filters: checked before the first row
// is unfiltered, so that no row is handed on from a file that fails further down.
bool FiltersKnown(const uint8_t* raw, size_t rows, size_t rowBytes) {
  for (size_t y = 0; y < rows; ++y) {
    if (raw[y * (rowBytes + 1)] > 4) return false;
  }
  return true;
}

// Rows are handed on in stripes of this many, so a reader can take them while the rest
// are unfiltered.
constexpr int kStripeRows = 64;

// Unfilters every row of `raw` (top row first, each led by its filter byte) into `rgba`
// (bottom row first), widening RGB to opaque RGBA on the way. The filters are known.
template <int bpp>
void UnfilterRows(const uint8_t* raw, int width, int height, uint8_t* rgba, RowTarget& target) {
  const size_t w = size_t(width), h = size_t(height);
  const size_t rowBytes = w * bpp;
  // RGB rows are unfiltered into two alternating rows of their own, then widened.
  std::vector<uint8_t> rows(bpp == 4 ? 0 : 2 * rowBytes);
  std::vector<uint8_t> zeros(rowBytes, 0);
  const uint8_t* above = zeros.data();
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* in = raw + y * (rowBytes + 1);
    uint8_t* out = rgba + (h - 1 - y) * w * 4;
    uint8_t* row = bpp == 4 ? out : rows.data() + (y % 2) * rowBytes;
    Unfilter<bpp>(in[0], in + 1, above, row, rowBytes);
    if constexpr (bpp == 3) {
      for (size_t x = 0; x < w; ++x) {
        out[4 * x] = row[3 * x], out[4 * x + 1] = row[3 * x + 1], out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 255;
      }
    }
    above = row;
    if ((y + 1) % kStripeRows == 0 || y + 1 == h) target.RowsDone(int(y + 1));
  }
  if constexpr (bpp == 3) WipeBytes(rows);
}

struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

}  // namespace

bool DecodePngDirect(std::span<const uint8_t> bytes, int width, int height, RowTarget& target) {
  DirectLayout layout;
  if (!ReadChunks(bytes, layout)) return false;

  // One stream for libdeflate: a single IDAT is read in place, several (most encoders
  // write chunks of 8 KB) are joined in a fresh buffer, backed while they are copied.
  std::unique_ptr<uint8_t[]> joined;
  size_t joinedSize = 0;
  std::span<const uint8_t> stream = layout.data.front();
  if (layout.data.size() > 1) {
    for (auto part : layout.data) joinedSize += part.size();
    joined.reset(new (std::nothrow) uint8_t[joinedSize]);
    if (!joined) return false;
    const PopulateBeside backed({FreshBytes{std::span<uint8_t>(joined.get(), joinedSize)}});
    uint8_t* at = joined.get();
    for (auto part : layout.data) at = std::copy(part.begin(), part.end(), at);
    stream = {joined.get(), joinedSize};
  }

  // The inflated rows are fresh memory: their pages are backed beside the inflate, which
  // would otherwise spend most of its time faulting them in.
  const size_t rowBytes = size_t(width) * layout.channels;
  const size_t rawSize = size_t(height) * (rowBytes + 1);
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize]);
  Decompressor inflater;
  if (!raw || !inflater.d) {
    WipeAndFreeBeside(std::move(joined), joinedSize);
    return false;
  }
  // The target's buffer first: a fresh one is backed while the rows inflate.
  uint8_t* rgba = target.Pixels(width, height);
  bool inflated = false;
  if (rgba) {
    const PopulateBeside backed({FreshBytes{std::span<uint8_t>(raw.get(), rawSize)}});
    size_t produced = 0;  // libdeflate may stop short of the rows' size: a damaged file
    inflated = libdeflate_zlib_decompress(inflater.d, stream.data(), stream.size(), raw.get(), rawSize, &produced) ==
                   LIBDEFLATE_SUCCESS &&
               produced == rawSize;
  }
  const bool decoded = inflated && FiltersKnown(raw.get(), size_t(height), rowBytes);
  if (decoded) {
    if (layout.channels == 4) {
      UnfilterRows<4>(raw.get(), width, height, rgba, target);
    } else {
      UnfilterRows<3>(raw.get(), width, height, rgba, target);
    }
  }
  // The inflated rows are the user's picture too.
  WipeAndFreeBeside(std::move(raw), rawSize);
  WipeAndFreeBeside(std::move(joined), joinedSize);
  return decoded;
}

}  // namespace vesk::codec
