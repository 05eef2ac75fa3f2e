#include "platform/gl/draw_targets_ops.h"

#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"

namespace vesk::gl {

bool AttachColorTargets(const Framebuffer& framebuffer, std::span<const uint32_t> textures) {
  if (!framebuffer || textures.empty() || textures.size() > size_t(kMaxDrawTargets)) return false;
  state::BindFramebuffer(framebuffer.id());
  GLenum buffers[kMaxDrawTargets];
  for (int i = 0; i < kMaxDrawTargets; ++i) {
    // Attached again at every bind: a target made anew may carry a name GL reused.
    const uint32_t texture = size_t(i) < textures.size() ? textures[size_t(i)] : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, texture, 0);
    buffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  glDrawBuffers(GLsizei(textures.size()), buffers);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace vesk::gl
