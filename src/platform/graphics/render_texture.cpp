/*
 * Manages the GPU memory behind a render target: a colour texture, a framebuffer and an optional
 * depth buffer, made on first use and dropped by Release. Create is the gate that the id getters
 * and pixel uploads pass through, and color_ tells whether the memory exists. The active target
 * and the textures reserved ahead of time live in the current GraphicsState and are shared by its
 * targets. Code that binds a framebuffer for its own work puts the earlier binding back.
 */
#include "platform/graphics/render_texture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/capabilities.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/state.h"
#include "platform/gl/texture_ops.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/render_target.h"
#include "platform/log/log.h"

namespace vesk {
namespace {

gl::PixelFormat ToPixelFormat(RenderTextureFormat f) {
  switch (f) {
    case RenderTextureFormat::ARGB32: return gl::PixelFormat::RGBA8;
    case RenderTextureFormat::ARGBHalf: return gl::PixelFormat::RGBA16F;
    case RenderTextureFormat::ARGBFloat: return gl::PixelFormat::RGBA32F;
    case RenderTextureFormat::R8: return gl::PixelFormat::R8;
    case RenderTextureFormat::RHalf: return gl::PixelFormat::R16F;
    case RenderTextureFormat::RFloat: return gl::PixelFormat::R32F;
  }
  return gl::PixelFormat::RGBA8;
}

// A weak reference, so a destroyed active target reads as null, which means the screen.
WeakRef<RenderTexture>& ActiveTarget() { return GraphicsState::Current().activeTarget; }

std::string Describe(const RenderTexture& rt) {
  return "render target '" + rt.name + "' " + std::to_string(rt.width()) + " x " + std::to_string(rt.height());
}

gl::Texture TakeReserved(int width, int height, int depthBits, gl::PixelFormat format) {
  std::unique_ptr<gl::TexturesBeside>& reserve = GraphicsState::Current().reservedTextures;
  // Reserved textures serve only targets without depth; an empty texture tells Create to allocate
  // its own.
  return reserve && depthBits == 0 ? reserve->Take({width, height, format}) : gl::Texture();
}

}  // namespace

// Records the descriptor only; no GPU memory is made and the size is not checked until Create.
RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : width_(width), height_(height), depthBits_(depthBits), format_(format) {
  detail::CountLive(detail::LiveKind::RenderTexture, 1);
}

RenderTexture::~RenderTexture() {
  Release();
  detail::CountLive(detail::LiveKind::RenderTexture, -1);
}

void RenderTexture::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  if (IsCreated()) {
    log::warning(Describe(*this) + ": cannot resize while created; release it first");
    return;
  }
  width_ = width;
  height_ = height;
  // A new size deserves a new attempt. Setting the same size returns above and leaves a failed
  // target failed.
  failed_ = false;
}

bool RenderTexture::Create() {
  if (IsCreated()) return true;
  if (failed_) return false;
  // Does not set failed_, since the descriptor may be fine: a later call with a context current
  // can still succeed.
  if (!gl::HasCurrentContext()) {
    log::error(Describe(*this) + ": no GL context on this thread");
    return false;
  }
  const int limit = gl::MaxTextureSize();
  if (width_ <= 0 || height_ <= 0 || width_ > limit || height_ > limit) {
    log::error(Describe(*this) + ": size not possible (largest is " + std::to_string(limit) + ")");
    failed_ = true;
    return false;
  }
  // Create, LoadPixelRows, SwapContentWith and ReserveBeside all compare or use the format after
  // this mapping, not the requested one, so they agree on what the GPU really holds.
  const gl::PixelFormat format = gl::RenderableFormat(ToPixelFormat(format_));
  gl::Texture color = TakeReserved(width_, height_, depthBits_, format);
  const bool reserved = static_cast<bool>(color);
  if (!reserved) color = gl::Texture::Create();
  gl::Framebuffer framebuffer = gl::Framebuffer::Create();
  gl::Renderbuffer depth;
  // A reserved texture already has its storage, so only a fresh one is allocated; both still need
  // their sampling set.
  bool ok = reserved || gl::AllocateTexture(color, width_, height_, format, nullptr);
  if (ok) {
    gl::SetSampling(color, format, {filterMode() == FilterMode::Bilinear, wrapMode() == TextureWrapMode::Repeat});
    if (depthBits_ > 0) {
      depth = gl::Renderbuffer::Create();
      ok = gl::AllocateDepth(depth, width_, height_);
    }
  }
  // Attaching needs the new framebuffer bound, so the earlier binding is saved and put back
  // whether or not it works.
  const uint32_t previous = gl::state::boundFramebuffer();
  if (ok) ok = gl::AttachTargets(framebuffer, color, depthBits_ > 0 ? &depth : nullptr);
  gl::state::BindFramebuffer(previous);
  if (!ok) {
    log::error(Describe(*this) + ": cannot be created");
    failed_ = true;
    return false;
  }
  // The members are filled only after every step has succeeded. On failure the local objects free
  // themselves and IsCreated() stays false.
  color_ = std::move(color);
  framebuffer_ = std::move(framebuffer);
  depthBuffer_ = std::move(depth);
  return true;
}

void RenderTexture::Release() {
  if (!IsCreated()) return;
  // Must be read before the reset, while the framebuffer still has its id.
  const bool wasBound = gl::state::boundFramebuffer() == framebuffer_.id();
  framebuffer_.reset();
  color_.reset();
  depthBuffer_.reset();
  // A released target stops being the active one: rebinding it would create it again
  // at once and lock its size. GL fell back to the default framebuffer; when another
  // target is active, put that one back.
  if (ActiveTarget().get() == this) ActiveTarget() = nullptr;
  // When this is itself the screen target, rebinding could lead straight back to it and create it
  // again.
  if (wasBound && detail::ScreenTarget() != this) detail::RebindActive();
}

void RenderTexture::DiscardContents() {
  if (!IsCreated()) return;
  const uint32_t previous = gl::state::boundFramebuffer();
  gl::state::BindFramebuffer(framebuffer_.id());
  gl::InvalidateBound(depthBits_ > 0);
  gl::state::BindFramebuffer(previous);
}

bool RenderTexture::LoadPixels(std::span<const uint8_t> rgba) { return LoadPixelRows(0, height_, rgba); }

bool RenderTexture::LoadPixelRows(int firstRow, int rowCount, std::span<const uint8_t> rgba) {
  // With a height of 100 and firstRow 90, at most 10 rows fit.
  const bool rowsInside = firstRow >= 0 && rowCount > 0 && rowCount <= height_ - firstRow;
  if (!rowsInside || rgba.size() != size_t(width_) * size_t(rowCount) * 4 ||
      gl::RenderableFormat(ToPixelFormat(format_)) != gl::PixelFormat::RGBA8) {
    log::error(Describe(*this) + ": " + std::to_string(rgba.size()) + " bytes of RGBA pixels do not fit rows " +
               std::to_string(firstRow) + " to " + std::to_string(firstRow + rowCount));
    return false;
  }
  // Runs after the checks, so bad input allocates nothing. If the memory is made here, rows not
  // yet loaded have undefined content.
  if (!Create()) return false;
  gl::UploadTextureRows(color_, width_, firstRow, rowCount, gl::PixelFormat::RGBA8, rgba.data());
  return true;
}

bool RenderTexture::SwapContentWith(RenderTexture& other) {
  const bool alike = width_ == other.width_ && height_ == other.height_ && depthBits_ == other.depthBits_ &&
                     gl::RenderableFormat(ToPixelFormat(format_)) == gl::RenderableFormat(ToPixelFormat(other.format_));
  if (!alike || !IsCreated() || !other.IsCreated() || &other == this) {
    // Tested in this order because a target is always like itself and would otherwise be reported
    // as not created.
    const char* why = &other == this ? "the same target" : alike ? "not both created" : "they differ";
    log::error(Describe(*this) + " and " + Describe(other) + ": cannot swap content (" + why + ")");
    return false;
  }
  // All three move together: each framebuffer has its own texture and depth buffer attached, so
  // swapping only the colour would break the pair.
  std::swap(color_, other.color_);
  std::swap(framebuffer_, other.framebuffer_);
  std::swap(depthBuffer_, other.depthBuffer_);
  // Filter and wrap settings belong to the GL texture and travelled with it, so each target
  // applies its own again.
  OnSamplingChanged();
  other.OnSamplingChanged();
  return true;
}

uint32_t RenderTexture::nativeTextureId() { return Create() ? color_.id() : 0; }

uint32_t RenderTexture::framebufferId() { return Create() ? framebuffer_.id() : 0; }

bool RenderTexture::isFloat() const {
  return IsCreated() && gl::IsFloat(gl::RenderableFormat(ToPixelFormat(format_)));
}

void RenderTexture::OnSamplingChanged() {
  // Nothing to update yet; Create applies the current sampling when it makes the texture.
  if (!IsCreated()) return;
  gl::SetSampling(color_, gl::RenderableFormat(ToPixelFormat(format_)),
                  {filterMode() == FilterMode::Bilinear, wrapMode() == TextureWrapMode::Repeat});
}

void RenderTexture::ReserveBeside(std::span<const Reservation> targets) {
  std::unique_ptr<gl::TexturesBeside>& reserve = GraphicsState::Current().reservedTextures;
  // Dropped first, so the old reserve is gone even when no new target qualifies.
  reserve.reset();
  constexpr int64_t kWorthReserving = 1 << 20;
  const int limit = gl::MaxTextureSize();
  std::vector<gl::TexturesBeside::Shape> shapes;
  for (const Reservation& r : targets) {
    // The product is taken in 64 bits so that large sizes do not overflow. 1024 x 1024 is 1048576
    // and is reserved; 1000 x 1000 falls short and is skipped.
    if (int64_t{r.width} * r.height < kWorthReserving || r.width > limit || r.height > limit) continue;
    const gl::TexturesBeside::Shape shape{r.width, r.height, gl::RenderableFormat(ToPixelFormat(r.format))};
    // A negative count adds nothing, as zero does.
    shapes.insert(shapes.end(), std::max(r.count, 0), shape);
  }
  if (!shapes.empty()) reserve = std::make_unique<gl::TexturesBeside>(shapes);
}

void RenderTexture::DropReserve() { GraphicsState::Current().reservedTextures.reset(); }

RenderTexture* RenderTexture::active() { return ActiveTarget().get(); }

void RenderTexture::SetActive(RenderTexture* target) {
  ActiveTarget() = target;
  // Passing false means that a missing screen is not logged, since no drawing is asked for here.
  detail::BindTarget(target, false);
}

}  // namespace vesk
