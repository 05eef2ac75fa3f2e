/*
 * Keeps an image as bytes in CPU memory and mirrors it into a GL texture on demand. The pixel
 * setters change the bytes and set dirty_; Apply or nativeTextureId uploads them later. A new size
 * or format drops the GL texture, so that the next upload allocates a fresh one. ReadPixels works
 * the other way, from the active render target into the bytes. An external texture has a GL name
 * and a stated size but an empty pixels_, and that emptiness is what turns it away from the pixel
 * methods.
 */
#include "platform/graphics/texture_2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gl/capabilities.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/texture_ops.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/pixel_convert.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image_codec.h"
#include "platform/log/log.h"

namespace vesk {
namespace {

gl::PixelFormat ToPixelFormat(TextureFormat f) {
  switch (f) {
    case TextureFormat::RGBA32: return gl::PixelFormat::RGBA8;
    case TextureFormat::RGBAHalf: return gl::PixelFormat::RGBA16F;
    case TextureFormat::RGBAFloat: return gl::PixelFormat::RGBA32F;
    // R8 and Alpha8 share the same GL storage; the flag that OnSamplingChanged passes for Alpha8
    // is what tells them apart.
    case TextureFormat::R8:
    case TextureFormat::Alpha8: return gl::PixelFormat::R8;
    case TextureFormat::RHalf: return gl::PixelFormat::R16F;
    case TextureFormat::RFloat: return gl::PixelFormat::R32F;
  }
  return gl::PixelFormat::RGBA8;
}

// Pixel budget of one CPU texture, as for decoded images.
constexpr int64_t kMaxPixels = 64'000'000;

bool SizeOk(int width, int height) {
  // The product is taken in 64 bits, so large sides cannot overflow it before the limits are
  // checked. 8000 x 8000 is exactly 64,000,000 and passes; 8001 x 8000 does not.
  return width > 0 && height > 0 && int64_t{width} * height <= kMaxPixels && width <= 65536 && height <= 65536;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool /*mipChain*/, bool /*linear*/) {
  // Counted before the size is checked: an object left at 0 x 0 by a bad size is still destroyed
  // later, and the destructor takes one off in any case.
  detail::CountLive(detail::LiveKind::Texture2D, 1);
  Reinitialize(width, height, format);
}

Texture2D::~Texture2D() { detail::CountLive(detail::LiveKind::Texture2D, -1); }

std::unique_ptr<Texture2D> Texture2D::CreateExternalTexture(uint32_t nativeTexture, int width, int height,
                                                            TextureFormat format) {
  std::unique_ptr<Texture2D> t(new Texture2D());
  // The private default constructor does not count, so the count is raised here to match the
  // destructor.
  detail::CountLive(detail::LiveKind::Texture2D, 1);
  // Must be set before UpdateExternalTexture below, which refuses a texture that is not external.
  t->external_ = true;
  t->width_ = std::max(width, 0);
  t->height_ = std::max(height, 0);
  t->format_ = format;
  t->dirty_ = false;
  t->UpdateExternalTexture(nativeTexture);
  return t;
}

void Texture2D::UpdateExternalTexture(uint32_t nativeTexture) {
  if (!external_) {
    log::warning("Texture2D '" + name + "': only an external texture can change its native texture");
    return;
  }
  // Only the GL name changes; width, height and format keep the values given at creation.
  texture_ = gl::Texture::Wrap(nativeTexture);
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format) {
  if (external_) {
    log::warning("Texture2D '" + name + "': an external texture cannot be reinitialised");
    return false;
  }
  if (!SizeOk(width, height)) {
    log::error("Texture2D '" + name + "': size " + std::to_string(width) + " x " + std::to_string(height) +
               " not possible");
    // A texture that has no size yet still takes the requested format, which a later
    // Reinitialize(width, height) then uses. One that has a size keeps its format and pixels.
    if (width_ == 0) format_ = format;
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_.assign(static_cast<size_t>(width) * height * BytesPerPixel(format), 0);
  // The old GL texture has the former size and format. Without it UploadTexture allocates anew
  // instead of updating in place.
  texture_.reset();
  dirty_ = true;
  return true;
}

size_t Texture2D::offsetOf(int x, int y) const {
  // Rows are packed without padding. In an RGBA32 texture 4 pixels wide, (1, 2) lies at (2 * 4 +
  // 1) * 4 = byte 36. The cast comes first so that the whole product is computed as size_t.
  return (static_cast<size_t>(y) * width_ + x) * BytesPerPixel(format_);
}

Color Texture2D::GetPixel(int x, int y) const {
  // Must come before the clamps: at 0 x 0 their upper bound would be -1, below the lower one, and
  // an external texture has a size but no bytes to read.
  if (pixels_.empty()) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return detail::ReadTexel(pixels_.data() + offsetOf(x, y), format_);
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  detail::WriteTexel(pixels_.data() + offsetOf(x, y), format_, color);
  dirty_ = true;
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out(pixels_.size() / BytesPerPixel(format_));
  const int bpp = BytesPerPixel(format_);
  for (size_t i = 0; i < out.size(); ++i) out[i] = detail::ReadTexel(pixels_.data() + i * bpp, format_);
  return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out(pixels_.size() / BytesPerPixel(format_));
  // An RGBA32 pixel already has the four bytes of a Color32 in the same order, so the whole buffer
  // is copied without conversion.
  if (format_ == TextureFormat::RGBA32) {
    std::memcpy(out.data(), pixels_.data(), pixels_.size());
    return out;
  }
  const int bpp = BytesPerPixel(format_);
  for (size_t i = 0; i < out.size(); ++i) {
    const Color c = detail::ReadTexel(pixels_.data() + i * bpp, format_);
    out[i] = {detail::ToByte(c.r), detail::ToByte(c.g), detail::ToByte(c.b), detail::ToByte(c.a)};
  }
  return out;
}

void Texture2D::SetPixels(std::span<const Color> pixels) {
  // The emptiness test is needed besides the count: an empty span would match a 0 x 0 texture, and
  // a span of the right size would match an external one, which has nowhere to write.
  if (pixels.size() != static_cast<size_t>(width_) * height_ || pixels_.empty()) {
    log::error("Texture2D '" + name + "': SetPixels needs " + std::to_string(width_ * height_) + " pixels, got " +
               std::to_string(pixels.size()));
    return;
  }
  const int bpp = BytesPerPixel(format_);
  for (size_t i = 0; i < pixels.size(); ++i) detail::WriteTexel(pixels_.data() + i * bpp, format_, pixels[i]);
  dirty_ = true;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != static_cast<size_t>(width_) * height_ || pixels_.empty()) {
    log::error("Texture2D '" + name + "': SetPixels32 needs " + std::to_string(width_ * height_) +
               " pixels, got " + std::to_string(pixels.size()));
    return;
  }
  if (format_ == TextureFormat::RGBA32) {
    std::memcpy(pixels_.data(), pixels.data(), pixels_.size());
  } else {
    const int bpp = BytesPerPixel(format_);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const Color32 p = pixels[i];
      detail::WriteTexel(pixels_.data() + i * bpp, format_, {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f});
    }
  }
  dirty_ = true;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
  if (bytes.size() != pixels_.size() || pixels_.empty()) {
    log::error("Texture2D '" + name + "': raw data of " + std::to_string(bytes.size()) + " bytes, needs " +
               std::to_string(pixels_.size()));
    return false;
  }
  std::memcpy(pixels_.data(), bytes.data(), bytes.size());
  dirty_ = true;
  return true;
}

// The early returns leave dirty_ untouched, so pixels changed by a setter stay marked and
// nativeTextureId tries the upload again.
bool Texture2D::UploadTexture() {
  // Without a context (CPU-only use) the upload waits for the first GPU use.
  if (pixels_.empty() || !gl::HasCurrentContext()) return false;
  const gl::PixelFormat format = ToPixelFormat(format_);
  if (!texture_) {
    if (width_ > gl::MaxTextureSize() || height_ > gl::MaxTextureSize()) {
      log::error("Texture2D '" + name + "': " + std::to_string(width_) + " x " + std::to_string(height_) +
                 " is larger than the device's textures");
      return false;
    }
    gl::Texture texture = gl::Texture::Create();
    if (!gl::AllocateTexture(texture, width_, height_, format, pixels_.data())) return false;
    // The member is set only after the allocation worked, so a failure leaves texture_ empty and
    // the next attempt allocates again.
    texture_ = std::move(texture);
    // Filter and wrap may have been chosen before a GL texture existed, when OnSamplingChanged
    // returns at once. They are applied now, and this has to follow the assignment of texture_.
    OnSamplingChanged();
  } else {
    gl::UploadTexture(texture_, width_, height_, format, pixels_.data());
  }
  dirty_ = false;
  return true;
}

void Texture2D::Apply() {
  // The upload below does not look at dirty_, so it also picks up bytes written through the span
  // of GetRawTextureData, which leaves the flag alone.
  if (external_) return;
  UploadTexture();
}

uint32_t Texture2D::nativeTextureId() {
  // Pending changes are uploaded here even when Apply was not called after them.
  if (!external_ && (dirty_ || !texture_)) UploadTexture();
  return texture_.id();
}

void Texture2D::OnSamplingChanged() {
  if (!texture_) return;
  const gl::Sampling s{filterMode() == FilterMode::Bilinear, wrapMode() == TextureWrapMode::Repeat,
                       format_ == TextureFormat::Alpha8};
  if (external_) gl::SetSampling(texture_.id(), s);
  else gl::SetSampling(texture_, ToPixelFormat(format_), s);
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, int64_t maxPixels) {
  if (external_) {
    log::warning("Texture2D '" + name + "': an external texture cannot load an image");
    return false;
  }
  DecodeLimits limits;
  // With a context the decoder is also held to the device's texture size, since UploadTexture
  // refuses anything larger.
  if (gl::HasCurrentContext()) limits.maxDimension = gl::MaxTextureSize();
  // The caller's budget can lower the decoder's limit but not raise it; 0 or less leaves it as it
  // is.
  if (maxPixels > 0) limits.maxPixels = std::min(limits.maxPixels, maxPixels);
  std::optional<Image> image = DecodeImage(bytes, limits, name.empty() ? "Texture2D.LoadImage" : name);
  // No member has been touched up to here, which is how a failed decode leaves the texture
  // unchanged.
  if (!image || image->empty()) return false;
  width_ = image->width;
  height_ = image->height;
  format_ = TextureFormat::RGBA32;
  pixels_ = std::move(image->rgba);
  texture_.reset();
  dirty_ = true;
  // The result does not decide the return value: without a context the upload is put off with
  // dirty_ still set, and the image counts as loaded.
  UploadTexture();
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (pixels_.empty()) {
    log::error("Texture2D '" + name + "': nothing to encode");
    return {};
  }
  Image image{width_, height_, {}};
  if (format_ == TextureFormat::RGBA32) {
    image.rgba = pixels_;
  } else {
    const auto p = GetPixels32();
    image.rgba.resize(p.size() * 4);
    std::memcpy(image.rgba.data(), p.data(), image.rgba.size());
  }
  return EncodePng(image);
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
  if (pixels_.empty()) {
    log::error("Texture2D '" + name + "': nothing to encode");
    return {};
  }
  Image image{width_, height_, {}};
  const auto p = GetPixels32();
  image.rgba.resize(p.size() * 4);
  std::memcpy(image.rgba.data(), p.data(), image.rgba.size());
  return EncodeJpeg(image, std::clamp(quality, 1, 100));
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  if (pixels_.empty()) {
    log::error("Texture2D '" + name + "': ReadPixels into a texture without CPU pixels");
    return;
  }
  RenderTexture* target = RenderTexture::active();
  // Makes the active target the one the GL reads below take from, and gives its size for the
  // clipping.
  const Vector2Int size = detail::BindTarget(target);
  if (size.x == 0) return;
  // Clip the rectangle against the source target and the destination texture.
  int x0 = static_cast<int>(std::floor(source.x)), y0 = static_cast<int>(std::floor(source.y));
  int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  int dx = destX, dy = destY;
  const int origW = w, origH = h;
  // A start below 0 on one side shortens the rectangle and moves the other side's start by the
  // same amount, so the remaining pixels keep their places. With source x -3, width 10 and destX
  // 0, w becomes 7, dx 3 and x0 0: column 0 of the target lands in column 3.
  if (x0 < 0) w += x0, dx -= x0, x0 = 0;
  if (y0 < 0) h += y0, dy -= y0, y0 = 0;
  if (dx < 0) w += dx, x0 -= dx, dx = 0;
  if (dy < 0) h += dy, y0 -= dy, dy = 0;
  // The far ends are cut last, once both starts are 0 or more. In a target 100 wide, x0 95 and w
  // 10 leave 5. Where nothing overlaps the result can be negative, hence the max in the warning
  // and the test after it.
  w = std::min({w, size.x - x0, width_ - dx});
  h = std::min({h, size.y - y0, height_ - dy});
  if (w != origW || h != origH) {
    log::warning("Texture2D '" + name + "': ReadPixels rectangle clipped to " + std::to_string(std::max(w, 0)) +
                 " x " + std::to_string(std::max(h, 0)));
  }
  if (w <= 0 || h <= 0) return;

  const bool asFloat = target != nullptr ? target->isFloat() : false;
  // Full-width RGBA32 rows lie one after another in pixels_ just as the read delivers them, so no
  // buffer is needed. A narrower rectangle has to skip bytes between rows, and other formats need
  // converting.
  if (!asFloat && format_ == TextureFormat::RGBA32 && dx == 0 && w == width_) {
    gl::ReadPixelsRgba8(x0, y0, w, h, pixels_.data() + offsetOf(0, dy));  // straight into place
  } else if (!asFloat) {
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    // The read goes into a separate buffer, so a failure here leaves the CPU pixels and dirty_ as
    // they were.
    if (!gl::ReadPixelsRgba8(x0, y0, w, h, rows.data())) return;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* s = &rows[(static_cast<size_t>(y) * w + x) * 4];
        uint8_t* d = pixels_.data() + offsetOf(dx + x, dy + y);
        if (format_ == TextureFormat::RGBA32) std::memcpy(d, s, 4);
        else detail::WriteTexel(d, format_, {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f});
      }
    }
  } else {
    // Read as floats, since bytes would cut values to the range 0 to 1 in 256 steps before
    // WriteTexel converts them to the texture's format.
    std::vector<float> rows(static_cast<size_t>(w) * h * 4);
    if (!gl::ReadPixelsRgba32F(x0, y0, w, h, rows.data())) return;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const float* s = &rows[(static_cast<size_t>(y) * w + x) * 4];
        detail::WriteTexel(pixels_.data() + offsetOf(dx + x, dy + y), format_, {s[0], s[1], s[2], s[3]});
      }
    }
  }
  dirty_ = true;
}

}  // namespace vesk
