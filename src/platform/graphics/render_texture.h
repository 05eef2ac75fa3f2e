#pragma once

#include <cstdint>
#include <span>

#include "platform/gl/objects.h"
#include "platform/graphics/texture.h"

namespace vesk {

// A GPU render target with a colour texture (and an optional depth buffer). The
// descriptor (size, format, depth, sampling) outlives the GPU memory: Release() frees the
// memory, and the next use or Create() makes it again with undefined content.
class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 0,
                RenderTextureFormat format = RenderTextureFormat::Default);
  ~RenderTexture() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  // The size changes only while released; otherwise one warning and nothing else.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  int depth() const { return depthBits_; }
  RenderTextureFormat format() const { return format_; }

  // Makes the GPU memory; false, with one log line, when the size or format is not
  // possible. A failed descriptor is not retried until it changes.
  bool Create();
  void Release();
  bool IsCreated() const { return static_cast<bool>(color_); }
  // The content is not needed any more: lets a tiling GPU skip loading it.
  void DiscardContents();
  // Replaces the content with 8-bit RGBA pixels, bottom row first, width * height * 4
  // bytes: a picture goes to the GPU once, with no texture and no copy in between. False,
  // logged, for another size, a float target or no GPU memory.
  bool LoadPixels(std::span<const uint8_t> rgba);
  // Replaces rows [firstRow, firstRow + rowCount), counted from the bottom, with 8-bit RGBA
  // pixels, the bottom row first: a picture can go up a stripe at a time as it decodes.
  // False, logged, for rows outside the target, a byte count that does not fit them, a
  // float target or no GPU memory.
  bool LoadPixelRows(int firstRow, int rowCount, std::span<const uint8_t> rgba);

  // Exchanges the GPU memory, and so the content, of two created targets of one size,
  // format and depth; each keeps its own sampling. A picture drawn corrected into a
  // scratch target becomes the picture with no copy back. False, logged, for targets that
  // differ or are not created.
  bool SwapContentWith(RenderTexture& other);

  uint32_t nativeTextureId() override;
  // The framebuffer name (created on demand); 0 when it cannot be made.
  uint32_t framebufferId();
  // Whether this target holds float data (read back as floats).
  bool isFloat() const;

  // The current render target, null for the screen. Blits leave their destination active.
  static RenderTexture* active();
  static void SetActive(RenderTexture* target);

  // `count` targets of one size and format, to be made soon.
  struct Reservation {
    int width = 0, height = 0;
    RenderTextureFormat format = RenderTextureFormat::ARGB32;
    int count = 1;
  };
  // Starts making the colour storage of the targets a new picture's first render is about
  // to create, beside the main thread: Create() of a matching target without depth takes
  // one instead of allocating (which costs about a full-picture copy on a software
  // rasteriser). Below a megapixel a target is not reserved: there, allocating costs less
  // than the second context would. Replaces an earlier reserve.
  static void ReserveBeside(std::span<const Reservation> targets);
  // Frees the reserved storage that no target has taken.
  static void DropReserve();

  // Pooled targets: a released one of the same descriptor is reused, one unused for
  // kTemporaryFramesToKeep frames is freed by TickTemporaryPool(). Null for an
  // impossible size. Never delete a temporary: hand it back with ReleaseTemporary.
  static RenderTexture* GetTemporary(int width, int height, int depthBits = 0,
                                     RenderTextureFormat format = RenderTextureFormat::Default);
  static RenderTexture* GetTemporary(int width, int height, RenderTextureFormat format) {
    return GetTemporary(width, height, 0, format);
  }
  static void ReleaseTemporary(RenderTexture* target);
  // Once per frame, from the engine's frame loop.
  static void TickTemporaryPool();
  // Frees every temporary not in use now.
  static void ReleaseUnusedTemporaries();
  struct PoolStats {
    int inUse = 0, idle = 0;
  };
  static PoolStats temporaryPoolStats();
  static constexpr int kTemporaryFramesToKeep = 15;

 protected:
  void OnSamplingChanged() override;

 private:
  int width_, height_, depthBits_;
  RenderTextureFormat format_;
  bool failed_ = false;
  gl::Texture color_;
  gl::Framebuffer framebuffer_;
  gl::Renderbuffer depthBuffer_;
};

}  // namespace vesk
