#pragma once

#include <cstdint>
#include <optional>

#include "platform/gl/objects.h"
#include "platform/math/vector.h"

// Texture storage and sampling for the pixel formats the engine uses.
namespace vesk::gl {

enum class PixelFormat : uint8_t { RGBA8, RGBA16F, RGBA32F, R8, R16F, R32F };

int BytesPerPixel(PixelFormat format);
bool IsFloat(PixelFormat format);
int ChannelCount(PixelFormat format);
// The format a render target of `format` really gets on this context (see the workaround
// table in capabilities.cpp).
PixelFormat RenderableFormat(PixelFormat format);

struct Sampling {
  bool bilinear = true;
  bool repeat = false;
  // Shows the single channel as alpha, with black colour (alpha-only textures).
  bool redAsAlpha = false;
};

// Binds `texture` to GL_TEXTURE_2D on the unit kept for uploads and parameter changes.
void BindForEdit(uint32_t texture);
// Gives `texture` storage of width x height; `pixels` (tightly packed, bottom row first)
// may be null. False, with one log line, when GL refuses (out of memory, bad size).
bool AllocateTexture(const Texture& texture, int width, int height, PixelFormat format,
                     const void* pixels);
// AllocateTexture for the texture bound to GL_TEXTURE_2D on the active unit, in a context
// whose bindings nothing caches (a helper thread's): no binding changes, nothing is logged.
// The GL error, 0 when there is none.
uint32_t AllocateBoundTexture(int width, int height, PixelFormat format, const void* pixels);
void UploadTexture(const Texture& texture, int width, int height, PixelFormat format,
                   const void* pixels);
// Replaces rows [firstRow, firstRow + rowCount) of a texture `width` wide, rows counted
// from the bottom; `pixels` holds them tightly packed, the bottom one first.
void UploadTextureRows(const Texture& texture, int width, int firstRow, int rowCount, PixelFormat format,
                       const void* pixels);
void SetSampling(const Texture& texture, PixelFormat format, const Sampling& sampling);
// For a texture whose format we do not know (a host's), plain RGBA sampling.
void SetSampling(uint32_t texture, const Sampling& sampling);
// Whether `texture` names a texture object of the current context (a host's id, checked
// before it is wrapped).
bool IsTextureName(uint32_t texture);
// The size of level 0 of `texture`, where the context can tell (OpenGL ES 3.1 and later
// can; 3.0 cannot): nothing otherwise.
std::optional<Vector2Int> TextureSize(uint32_t texture);

}  // namespace vesk::gl
