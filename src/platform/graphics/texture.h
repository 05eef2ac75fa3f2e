#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/texture_format.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"

namespace vesk {

// What materials sample: a CPU texture (Texture2D) or a render target (RenderTexture).
class Texture : public Tracked {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  virtual int width() const = 0;
  virtual int height() const = 0;
  Vector2 texelSize() const { return {1.0f / width(), 1.0f / height()}; }

  FilterMode filterMode() const { return filter_; }
  void SetFilterMode(FilterMode mode);
  TextureWrapMode wrapMode() const { return wrap_; }
  void SetWrapMode(TextureWrapMode mode);

  std::string name;

  // The GL texture name, making the GPU copy first when there is none yet; 0 when it
  // cannot be made.
  virtual uint32_t nativeTextureId() = 0;

 protected:
  Texture() = default;
  // Re-applies filter and wrap to the GPU copy after they changed.
  virtual void OnSamplingChanged() {}

 private:
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrap_ = TextureWrapMode::Clamp;
};

}  // namespace vesk
