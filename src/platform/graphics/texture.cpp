/*
 * Gives the bytes per pixel of each CPU format, on which buffer sizes and offsets rest, and stores
 * the sampling settings, calling OnSamplingChanged only when a value differs from the one already
 * held.
 */
#include "platform/graphics/texture.h"

namespace vesk {

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA32: return 4;
    case TextureFormat::RGBAHalf: return 8;
    case TextureFormat::RGBAFloat: return 16;
    case TextureFormat::R8:
    case TextureFormat::Alpha8: return 1;
    case TextureFormat::RHalf: return 2;
    case TextureFormat::RFloat: return 4;
  }
  return 4;
}

void Texture::SetFilterMode(FilterMode mode) {
  if (filter_ == mode) return;
  filter_ = mode;
  OnSamplingChanged();
}

void Texture::SetWrapMode(TextureWrapMode mode) {
  if (wrap_ == mode) return;
  wrap_ = mode;
  OnSamplingChanged();
}

}  // namespace vesk
