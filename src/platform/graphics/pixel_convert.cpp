/*
 * Turns raw texels of the CPU-texture formats into colours and back. ReadTexel and WriteTexel
 * choose the channel layout by format and hand the numbers to the scalar converters, and none of
 * them keeps state. Byte channels clamp to 0..1 on writing, while half and float channels can hold
 * values outside that range. The pointer passed in is the texel itself, with enough bytes behind
 * it for its format.
 */
#include "platform/graphics/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vesk::detail {

uint16_t FloatToHalf(float value) {
  const uint32_t f = std::bit_cast<uint32_t>(value);
  const uint32_t sign = (f >> 16) & 0x8000u;
  const uint32_t absolute = f & 0x7FFFFFFFu;
  // Every NaN becomes the one quiet NaN 0x7E00, so its payload is lost; infinity becomes 0x7C00.
  // The sign survives in both.
  if (absolute >= 0x7F800000u) return static_cast<uint16_t>(sign | (absolute > 0x7F800000u ? 0x7E00u : 0x7C00u));
  if (absolute >= 0x477FF000u) return static_cast<uint16_t>(sign | 0x7C00u);  // overflows to infinity
  if (absolute < 0x38800000u) {                                                // subnormal or zero
    const float scaled = std::bit_cast<float>(absolute) * 16777216.0f;       // 2^24
    // The scaled value counts steps of 2^-24. A count that rounds up to 1024 is 0x0400, the
    // smallest normal half, so the carry needs no case of its own.
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::nearbyint(scaled)));
  }
  // Round to nearest even on the 13 dropped mantissa bits.
  const uint32_t rounded = absolute + 0xFFFu + ((absolute >> 13) & 1u) - 0x38000000u;
  // Subtracting 0x38000000 moves the exponent bias from 127 to 15, and a mantissa carry runs into
  // the exponent. 1.0f is 0x3F800000, which gives 0x07800FFF and, shifted, 0x3C00.
  return static_cast<uint16_t>(sign | (rounded >> 13));
}

float HalfToFloat(uint16_t h) {
  const uint32_t sign = (h & 0x8000u) << 16;
  const uint32_t exponent = (h >> 10) & 0x1Fu;
  const uint32_t mantissa = h & 0x3FFu;
  if (exponent == 0) {
    // Subnormal halves have no implicit leading 1, so the mantissa alone counts steps of 2^-24;
    // zero keeps its sign below.
    const float v = static_cast<float>(mantissa) / 16777216.0f;
    return sign ? -v : v;
  }
  if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

Color ReadTexel(const uint8_t* p, TextureFormat format) {
  auto halfAt = [p](int i) {
    uint16_t h;
    // Copied bytewise because the texel pointer need not be aligned for a 16-bit read.
    std::memcpy(&h, p + 2 * i, 2);
    return HalfToFloat(h);
  };
  auto floatAt = [p](int i) {
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
  };
  switch (format) {
    case TextureFormat::RGBA32: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case TextureFormat::RGBAHalf: return {halfAt(0), halfAt(1), halfAt(2), halfAt(3)};
    case TextureFormat::RGBAFloat: return {floatAt(0), floatAt(1), floatAt(2), floatAt(3)};
    case TextureFormat::R8: return {p[0] / 255.0f, 0, 0, 1};
    case TextureFormat::Alpha8: return {0, 0, 0, p[0] / 255.0f};
    case TextureFormat::RHalf: return {halfAt(0), 0, 0, 1};
    case TextureFormat::RFloat: return {floatAt(0), 0, 0, 1};
  }
  return {};
}

void WriteTexel(uint8_t* p, TextureFormat format, const Color& c) {
  auto putHalf = [p](int i, float v) {
    const uint16_t h = FloatToHalf(v);
    std::memcpy(p + 2 * i, &h, 2);
  };
  auto putFloat = [p](int i, float v) { std::memcpy(p + 4 * i, &v, 4); };
  switch (format) {
    case TextureFormat::RGBA32:
      p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
      break;
    case TextureFormat::RGBAHalf:
      putHalf(0, c.r), putHalf(1, c.g), putHalf(2, c.b), putHalf(3, c.a);
      break;
    case TextureFormat::RGBAFloat:
      putFloat(0, c.r), putFloat(1, c.g), putFloat(2, c.b), putFloat(3, c.a);
      break;
    case TextureFormat::R8: p[0] = ToByte(c.r); break;
    case TextureFormat::Alpha8: p[0] = ToByte(c.a); break;
    case TextureFormat::RHalf: putHalf(0, c.r); break;
    case TextureFormat::RFloat: putFloat(0, c.r); break;
  }
}

}  // namespace vesk::detail
