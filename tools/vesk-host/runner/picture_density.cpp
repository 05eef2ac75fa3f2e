/*
 * Reads and writes the print resolution directly in the encoded bytes of a PNG or JPEG, without
 * decoding the picture. The format is told from the leading bytes, not from a file name. For a PNG
 * both directions walk the chunks, and writing builds a new byte list; for a JPEG they use fixed
 * offsets in a JFIF segment that must directly follow the start marker.
 */
#include "runner/picture_density.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <zlib.h>

namespace vesk::host {
namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr double kMetresPerInch = 0.0254;

// Big-endian, as both formats store their numbers. The caller must make sure that `count` bytes
// exist at `at`.
uint32_t Big(std::span<const uint8_t> b, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | b[at + i];
  return value;
}

void PutBig(uint8_t* at, uint32_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

bool IsPng(std::span<const uint8_t> b) {
  // 33 bytes are the 8 of the signature and the 25 of a whole IHDR chunk.
  return b.size() >= 33 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), b.begin());
}
bool IsJpeg(std::span<const uint8_t> b) { return b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8; }

// Calls `visit(type, dataOffset, length)` for each chunk until it returns false.
template <typename Visit>
void PngChunks(std::span<const uint8_t> b, Visit visit) {
  size_t at = sizeof kPngSignature;
  while (at + 12 <= b.size()) {
    const uint32_t length = Big(b, at, 4);
    // A chunk takes 12 bytes besides its data: length, type and CRC. The loop condition keeps this
    // subtraction from wrapping, and a chunk claiming more data than is left ends the walk.
    if (length > b.size() - at - 12) return;
    const std::string_view type(reinterpret_cast<const char*>(b.data() + at + 4), 4);
    if (!visit(type, at, static_cast<size_t>(length))) return;
    at += 12 + length;
  }
}

// The offset of the JFIF APP0 segment's marker, if the JPEG starts with one.
std::optional<size_t> JfifSegment(std::span<const uint8_t> b) {
  if (b.size() >= 18 && b[2] == 0xFF && b[3] == 0xE0 && std::memcmp(b.data() + 6, "JFIF\0", 5) == 0) return 2;
  return std::nullopt;
}

}  // namespace

std::optional<int> ReadPictureDpi(std::span<const uint8_t> b) {
  if (IsPng(b)) {
    std::optional<int> dpi;
    PngChunks(b, [&](std::string_view type, size_t at, size_t length) {
      if (type == "IDAT") return false;
      // Counted from the chunk's start, the data begins at 8: horizontal density at 8, vertical at
      // 12, unit at 16. Unit 1 is the metre; without it the numbers are only a ratio.
      if (type == "pHYs" && length == 9 && b[at + 16] == 1) {
        const uint32_t perMetre = Big(b, at + 8, 4);
        // 11811 pixels per metre is 299.9994 per inch, so rounding is needed to give back 300.
        if (perMetre > 0) dpi = static_cast<int>(std::lround(perMetre * kMetresPerInch));
        return false;
      }
      return true;
    });
    return dpi;
  }
  if (IsJpeg(b)) {
    const auto at = JfifSegment(b);
    if (!at) return std::nullopt;
    const uint8_t units = b[*at + 11];
    const uint32_t density = Big(b, *at + 12, 2);
    if (density == 0 || units == 0 || units > 2) return std::nullopt;
    // Unit 1 is dots per inch and 2 dots per centimetre: 118 per centimetre is 299.72, read as
    // 300.
    return units == 1 ? static_cast<int>(density) : static_cast<int>(std::lround(density * 2.54));
  }
  return std::nullopt;
}

bool WritePictureDpi(std::vector<uint8_t>& bytes, int dpi) {
  // The JPEG density field has 16 bits, and the same limit is applied to PNG.
  if (dpi <= 0 || dpi > 65535) return false;
  if (IsPng(bytes)) {
    // Drop any pHYs there is, then put the new one straight after IHDR.
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + sizeof kPngSignature);
    bool headerSeen = false;
    PngChunks(bytes, [&](std::string_view type, size_t at, size_t length) {
      if (type != "pHYs") out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + 12 + length);
      if (type == "IHDR" && !headerSeen) {
        headerSeen = true;
        uint8_t chunk[21] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
        const auto perMetre = static_cast<uint32_t>(std::lround(dpi / kMetresPerInch));
        PutBig(chunk + 8, perMetre, 4);
        PutBig(chunk + 12, perMetre, 4);
        chunk[16] = 1;  // the unit is the metre
        // The CRC covers the type and the data, 4 + 9 bytes, but not the length before them.
        PutBig(chunk + 17, static_cast<uint32_t>(crc32(0, chunk + 4, 13)), 4);
        out.insert(out.end(), std::begin(chunk), std::end(chunk));
      }
      return true;
    });
    if (!headerSeen) return false;
    bytes = std::move(out);
    return true;
  }
  if (IsJpeg(bytes)) {
    if (!JfifSegment(bytes)) {
      // A minimal segment: marker, length 16 (counting itself but not the marker), name, version
      // 1.1, no unit, density 1 x 1 and no thumbnail. The unit and densities are overwritten
      // below.
      static constexpr uint8_t kJfif[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
      bytes.insert(bytes.begin() + 2, std::begin(kJfif), std::end(kJfif));
    }
    uint8_t* segment = bytes.data() + 2;
    segment[11] = 1;  // dots per inch
    PutBig(segment + 12, static_cast<uint32_t>(dpi), 2);
    PutBig(segment + 14, static_cast<uint32_t>(dpi), 2);
    return true;
  }
  return false;
}

}  // namespace vesk::host
