#pragma once

#include <utility>

#include "platform/graphics/render_texture.h"
#include "platform/graphics/tracked.h"

namespace vesk {

// Makes `target` the active render target (null: the screen) for the life of the scope
// and puts the previous one back at its end, also on an early return or an exception.
// A previous target destroyed meanwhile is not brought back: the screen is.
class ActiveTargetScope {
 public:
  explicit ActiveTargetScope(RenderTexture* target) : previous_(RenderTexture::active()) {
    RenderTexture::SetActive(target);
  }
  // Leaves the active target as it is and puts it back at the end, around calls that
  // switch it (a blit leaves its destination active).
  ActiveTargetScope() : previous_(RenderTexture::active()) {}
  ~ActiveTargetScope() { RenderTexture::SetActive(previous_.get()); }
  ActiveTargetScope(const ActiveTargetScope&) = delete;
  ActiveTargetScope& operator=(const ActiveTargetScope&) = delete;

 private:
  WeakRef<RenderTexture> previous_;
};

// A pooled render target borrowed for the life of the scope and handed back to the pool
// at its end. Empty (false) when the pool could not make the size asked for.
class TemporaryRenderTexture {
 public:
  TemporaryRenderTexture() = default;
  TemporaryRenderTexture(int width, int height, int depthBits = 0,
                         RenderTextureFormat format = RenderTextureFormat::Default)
      : target_(RenderTexture::GetTemporary(width, height, depthBits, format)) {}
  TemporaryRenderTexture(int width, int height, RenderTextureFormat format)
      : TemporaryRenderTexture(width, height, 0, format) {}
  ~TemporaryRenderTexture() { reset(); }

  TemporaryRenderTexture(TemporaryRenderTexture&& other) noexcept
      : target_(std::exchange(other.target_, nullptr)) {}
  TemporaryRenderTexture& operator=(TemporaryRenderTexture&& other) noexcept {
    if (this != &other) {
      reset();
      target_ = std::exchange(other.target_, nullptr);
    }
    return *this;
  }
  TemporaryRenderTexture(const TemporaryRenderTexture&) = delete;
  TemporaryRenderTexture& operator=(const TemporaryRenderTexture&) = delete;

  RenderTexture* get() const { return target_; }
  RenderTexture* operator->() const { return target_; }
  RenderTexture& operator*() const { return *target_; }
  explicit operator bool() const { return target_ != nullptr; }

  // Hands the target back now.
  void reset() {
    if (target_ != nullptr) RenderTexture::ReleaseTemporary(std::exchange(target_, nullptr));
  }

 private:
  RenderTexture* target_ = nullptr;
};

}  // namespace vesk
