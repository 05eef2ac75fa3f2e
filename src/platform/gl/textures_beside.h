#pragma once

#include <memory>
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
  // Starts allocating `count` textures of `width` x `height` in `format` for the context
  // current here. Where no second context, thread or EGL image can be had it makes none,
  // and the first Take() logs why.
  TexturesBeside(int width, int height, PixelFormat format, int count);
  // Waits for the threads and frees the storage nobody took.
  ~TexturesBeside();
  TexturesBeside(const TexturesBeside&) = delete;
  TexturesBeside& operator=(const TexturesBeside&) = delete;

  // A texture of the current context with storage of that size and format (level 0
  // only), waiting for the threads if none is ready yet; empty when there is none of that
  // kind left.
  Texture Take(int width, int height, PixelFormat format);

 private:
  struct Work;
  int width_, height_;
  PixelFormat format_;
  std::unique_ptr<Work> work_;
};

}  // namespace vesk::gl
