#include "platform/gl/copy_ops.h"

#include "platform/gl/context_state.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"

namespace vesk::gl {

bool BlitColor(uint32_t readFramebuffer, uint32_t drawFramebuffer, int width, int height) {
  while (glGetError() != GL_NO_ERROR) {
  }
  // The colour mask applies to blits as to draws.
  state::SetColorMask(kMaskAll);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  ++ContextState::Current().draws;
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  const bool ok = glGetError() == GL_NO_ERROR;
  // Back to one framebuffer for both: first what the state cache believes is bound, then
  // the destination through the cache, so cache and GL agree.
  glBindFramebuffer(GL_FRAMEBUFFER, state::boundFramebuffer());
  state::BindFramebuffer(drawFramebuffer);
  return ok;
}

}  // namespace vesk::gl
