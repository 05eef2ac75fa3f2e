#pragma once

#include <cstdint>

namespace vesk {

// Render-target formats. ARGB32 is 8-bit RGBA (the default); the half and float kinds
// fall back to ARGB32 where the device cannot render into them.
enum class RenderTextureFormat : uint8_t { ARGB32, ARGBHalf, ARGBFloat, R8, RHalf, RFloat, Default = ARGB32 };

// CPU-texture formats. Raw data is tightly packed, bottom row first: 4 bytes per pixel
// (R, G, B, A) for RGBA32, 4 halves or floats for RGBAHalf / RGBAFloat, one byte for R8
// and Alpha8 (Alpha8 samples as black with that alpha).
enum class TextureFormat : uint8_t { RGBA32, RGBAHalf, RGBAFloat, R8, Alpha8, RHalf, RFloat };

enum class FilterMode : uint8_t { Point, Bilinear };
enum class TextureWrapMode : uint8_t { Clamp, Repeat };

int BytesPerPixel(TextureFormat format);

}  // namespace vesk
