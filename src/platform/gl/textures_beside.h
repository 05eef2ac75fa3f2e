#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/gl/objects.h"
#include "platform/gl/texture_ops.h"

namespace vesk::gl {

// Allocating a picture-size texture costs tens of milliseconds on some drivers: a software
// rasteriser zero-fills it, and every driver has its pages backed. TexturesBeside allocates
// a few, each on a thread and in a context of its own, while the caller goes on with other
// work; Take() gives the storage to a texture of the calling thread's context.
class TexturesBeside {
 public:
  struct Shape {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA8;
    bool operator==(const Shape&) const = default;
  };

  // Starts allocating one texture of each shape for the context current here. Where no
  // second context, thread or EGL image can be had it makes none, and the first Take()
  // that finds none logs why.
  explicit TexturesBeside(std::span<const Shape> textures);
  // Waits for the threads and frees the storage nobody took.
  ~TexturesBeside();
  TexturesBeside(const TexturesBeside&) = delete;
  TexturesBeside& operator=(const TexturesBeside&) = delete;

  // A texture of the current context with storage of that shape (level 0 only), waiting
  // for a thread still making one; empty when there is none of that shape left.
  Texture Take(const Shape& shape);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace vesk::gl
