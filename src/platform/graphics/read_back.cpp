/*
 * Copies a render target's pixels into an Image by binding the target for a moment and reading its
 * framebuffer as RGBA bytes.
 */
#include "platform/graphics/read_back.h"

#include <string>

#include "platform/gl/framebuffer_ops.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

namespace vesk {

Image ReadBackImage(RenderTexture& target) {
  Image image{target.width(), target.height(), {}};
  if (image.empty() || target.isFloat() || (!target.IsCreated() && !target.Create())) {
    log::error("ReadBackImage: render target '" + target.name + "' cannot be read as 8-bit pixels");
    return {};
  }
  // Four bytes per pixel, multiplied as size_t: 1920 x 1080 needs 8294400 bytes.
  image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
  // Restores the previously active target on both returns below.
  const ActiveTargetScope bound(&target);
  if (!gl::ReadPixelsRgba8(0, 0, image.width, image.height, image.rgba.data())) {
    log::error("ReadBackImage: reading render target '" + target.name + "' failed");
    return {};
  }
  return image;
}

}  // namespace vesk
