#pragma once

#include <cstdint>

#include "platform/graphics/texture_format.h"
#include "platform/math/color.h"

// Conversions between colours and the raw texels of each CPU-texture format.
namespace vesk::detail {

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

uint8_t ToByte(float value);  // clamped to 0..1, rounded
Color ReadTexel(const uint8_t* texel, TextureFormat format);
void WriteTexel(uint8_t* texel, TextureFormat format, const Color& color);

}  // namespace vesk::detail
