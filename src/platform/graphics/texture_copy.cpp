/*
 * Copies a texture into a render target, choosing between a framebuffer blit and a drawn quad.
 * CopiesWithoutShader makes the choice, and the quad also steps in when the driver refuses the
 * blit.
 */
#include "platform/graphics/texture_copy.h"

#include "platform/gl/copy_ops.h"
#include "platform/graphics/blit.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

namespace vesk {

bool CopiesWithoutShader(const Texture* source, const RenderTexture* dest) {
  // The cast gives null for a CPU texture and for a null source, so both answer false.
  const auto* target = dynamic_cast<const RenderTexture*>(source);
  return target != nullptr && dest != nullptr && target != dest && target->width() == dest->width() &&
         target->height() == dest->height() && target->format() == dest->format();
}

namespace detail {

void CopyTexture(Texture* source, RenderTexture* dest) {
  if (source == nullptr) return;
  if (!CopiesWithoutShader(source, dest)) {
    Blit(source, dest, nullptr, -1);
    return;
  }
  // The static_cast holds because CopiesWithoutShader has already found `source` to be a
  // RenderTexture and `dest` not null.
  const uint32_t read = static_cast<RenderTexture*>(source)->framebufferId();
  const uint32_t draw = dest->framebufferId();
  if (read == 0 || draw == 0) return;  // the target could not be made; it said why
  if (!gl::BlitColor(read, draw, dest->width(), dest->height())) {
    static bool reported = false;  // a recorded list replays: once is enough
    if (!reported) {
      log::warning("Copy of '" + source->name + "' into '" + dest->name + "': the driver refused the blit; drawn instead");
    }
    reported = true;
    Blit(source, dest, nullptr, -1);
  }
  BindTarget(dest);
}

}  // namespace detail
}  // namespace vesk
