/*
 * Creates, fills and configures 2-D textures that have a single mip level. ToGl translates each
 * pixel format into the GL values shared by allocation and upload. AllocateTexture wraps
 * AllocateBoundTexture with binding, error clearing and logging, while the bound variant leaves
 * those to its caller. Storage must exist before UploadTexture or UploadTextureRows can write to
 * it, since they replace pixels without allocating.
 */
#include "platform/gl/texture_ops.h"

#include <string>

#include "platform/gl/capabilities.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"
#include "platform/log/log.h"

namespace vesk::gl {
namespace {

// `internal` is how GL stores the texture; `format` and `type` describe the pixels in client
// memory.
struct GlFormat {
  GLenum internal, format, type;
};

GlFormat ToGl(PixelFormat f) {
  switch (f) {
    case PixelFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case PixelFormat::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case PixelFormat::RGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case PixelFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case PixelFormat::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case PixelFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Uploads and parameter changes go through the last unit OpenGL ES 3.0 guarantees, so
// they never disturb the units a draw is binding (a texture may upload mid-draw).
constexpr int kEditUnit = 31;

}  // namespace

void BindForEdit(uint32_t texture) { state::BindTexture(kEditUnit, texture); }

int BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::RGBA8: return 4;
    case PixelFormat::RGBA16F: return 8;
    case PixelFormat::RGBA32F: return 16;
    case PixelFormat::R8: return 1;
    case PixelFormat::R16F: return 2;
    case PixelFormat::R32F: return 4;
  }
  return 4;
}

// Defined by exclusion: a new PixelFormat counts as float unless it is added here.
bool IsFloat(PixelFormat f) { return f != PixelFormat::RGBA8 && f != PixelFormat::R8; }

int ChannelCount(PixelFormat f) {
  return f == PixelFormat::RGBA8 || f == PixelFormat::RGBA16F || f == PixelFormat::RGBA32F ? 4 : 1;
}

// The workaround is tested first and turns even R16F into four-channel RGBA8, so take byte sizes
// from the returned format. Otherwise, without the extension, 32-bit formats drop to half float
// with the same channel count: R32F becomes R16F.
PixelFormat RenderableFormat(PixelFormat f) {
  if (IsFloat(f) && WorkaroundActive("float-render-target-as-rgba8")) return PixelFormat::RGBA8;
  if (f == PixelFormat::RGBA32F || f == PixelFormat::R32F) {
    // Half-float rendering alone does not cover 32-bit targets.
    if (!HasExtension("GL_EXT_color_buffer_float")) return ChannelCount(f) == 4 ? PixelFormat::RGBA16F : PixelFormat::R16F;
  }
  return f;
}

bool AllocateTexture(const Texture& texture, int width, int height, PixelFormat format,
                     const void* pixels) {
  if (!texture) return false;
  // Errors left by earlier calls would otherwise be mistaken for a failure of this allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  BindForEdit(texture.id());
  const uint32_t error = AllocateBoundTexture(width, height, format, pixels);
  if (error != GL_NO_ERROR) {
    log::error("GL: cannot allocate a " + std::to_string(width) + " x " + std::to_string(height) +
               " texture, error " + std::to_string(error));
    return false;
  }
  return true;
}

// Null `pixels` reserves storage with undefined contents. The error state must be clear on entry,
// because the first pending error is what gets returned.
uint32_t AllocateBoundTexture(int width, int height, PixelFormat format, const void* pixels) {
  const GlFormat g = ToGl(format);
  glTexImage2D(GL_TEXTURE_2D, 0, g.internal, width, height, 0, g.format, g.type, pixels);
  const GLenum error = glGetError();
  // By default GL expects a full mip chain, and a texture lacking one is incomplete under a
  // mipmapping filter. Capping the chain at level 0 makes this one level enough.
  if (error == GL_NO_ERROR) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return error;
}

void UploadTexture(const Texture& texture, int width, int height, PixelFormat format,
                   const void* pixels) {
  UploadTextureRows(texture, width, 0, height, format, pixels);
}

// Tight packing relies on the unpack settings from state::ResetState: three rows of an R8 texture
// 5 wide read exactly 15 bytes. An empty texture or null `pixels` does nothing.
void UploadTextureRows(const Texture& texture, int width, int firstRow, int rowCount, PixelFormat format,
                       const void* pixels) {
  if (!texture || pixels == nullptr) return;
  BindForEdit(texture.id());
  const GlFormat g = ToGl(format);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, width, rowCount, g.format, g.type, pixels);
}

// glIsTexture is also false for a name that was generated but never bound.
bool IsTextureName(uint32_t texture) { return texture != 0 && glIsTexture(texture) == GL_TRUE; }

std::optional<Vector2Int> TextureSize(uint32_t texture) {
  // Part of OpenGL ES 3.1, looked up at run time so that a 3.0 context still works.
  using GetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
  static const auto query =
      reinterpret_cast<GetTexLevelParameteriv>(eglGetProcAddress("glGetTexLevelParameteriv"));
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // A driver may return a pointer for a function the context does not support, so the version is
  // checked too: 3.1 gives 31 and passes, 3.0 gives 30 and does not.
  if (query == nullptr || major * 10 + minor < 31 || !IsTextureName(texture)) return std::nullopt;
  BindForEdit(texture);
  GLint width = 0, height = 0;
  query(GL_TEXTURE_2D, 0, 0x1000 /* GL_TEXTURE_WIDTH */, &width);
  query(GL_TEXTURE_2D, 0, 0x1001 /* GL_TEXTURE_HEIGHT */, &height);
  // A texture without storage at level 0 reports size 0, which also counts as unknown.
  if (glGetError() != GL_NO_ERROR || width <= 0 || height <= 0) return std::nullopt;
  return Vector2Int{width, height};
}

void SetSampling(uint32_t texture, const Sampling& s) {
  if (texture == 0) return;
  BindForEdit(texture);
  // Neither filter uses mipmaps, which suits textures that have only level 0.
  const GLint filter = s.bilinear ? GL_LINEAR : GL_NEAREST;
  const GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // A stored red of 0.5 is then sampled as (0, 0, 0, 0.5).
  if (s.redAsAlpha) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
}

void SetSampling(const Texture& texture, PixelFormat format, const Sampling& sampling) {
  Sampling s = sampling;
  // Only 32-bit floats are affected; half-float textures keep the requested filter. The change is
  // made on a copy, so the caller's settings stay as they were.
  const bool float32 = format == PixelFormat::RGBA32F || format == PixelFormat::R32F;
  if (float32 && WorkaroundActive("float32-point-filter")) s.bilinear = false;
  SetSampling(texture.id(), s);
}

}  // namespace vesk::gl
