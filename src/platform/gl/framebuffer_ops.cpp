/*
 * Works on the framebuffer that is bound; only AttachTargets binds one, and it leaves it bound for
 * the calls that follow. A depth buffer needs AllocateDepth before AttachTargets, since an
 * attachment without storage makes the target incomplete. Binding and colour mask go through the
 * state cache, while the depth mask is set directly.
 */
#include "platform/gl/framebuffer_ops.h"

#include <cstdio>
#include <string>

#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"
#include "platform/log/log.h"

namespace vesk::gl {

bool AttachTargets(const Framebuffer& framebuffer, const Texture& color, const Renderbuffer* depth) {
  state::BindFramebuffer(framebuffer.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id(), 0);
  if (depth != nullptr && *depth) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->id());
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log::error("GL: render target incomplete, status 0x" + [status] {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%x", status);
      return std::string(buf);
    }());
    return false;
  }
  return true;
}

bool AllocateDepth(const Renderbuffer& depth, int width, int height) {
  if (!depth) return false;
  glBindRenderbuffer(GL_RENDERBUFFER, depth.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

void Clear(bool color, bool depth, float r, float g, float b, float a) {
  GLbitfield bits = 0;
  if (color) {
    glClearColor(r, g, b, a);
    // glClear obeys the colour mask, so channels masked off by an earlier draw would keep their
    // old content.
    state::SetColorMask(kMaskAll);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    // The depth mask limits clears in the same way; 1.0 is the far end of the depth range.
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits != 0) glClear(bits);
  // Depth writes are left off, so a draw that needs them must turn them on.
  if (depth) glDepthMask(GL_FALSE);
}

void InvalidateBound(bool hasDepth) {
  // Colour comes first, so a count of 1 leaves depth alone.
  const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
  if (state::boundFramebuffer() == 0) return;  // default framebuffer: leave to the platform
  glInvalidateFramebuffer(GL_FRAMEBUFFER, hasDepth ? 2 : 1, attachments);
}

bool ReadPixelsRgba8(int x, int y, int width, int height, uint8_t* out) {
  // GL keeps errors until they are read; an old one would be blamed on this read.
  while (glGetError() != GL_NO_ERROR) {
  }
  // `out` needs width * height * 4 bytes: 24 for 3 x 2.
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  return glGetError() == GL_NO_ERROR;
}

bool ReadPixelsRgba32F(int x, int y, int width, int height, float* out) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, out);
  return glGetError() == GL_NO_ERROR;
}

// Flush returns without waiting; Finish blocks until the GPU has completed the commands.
void Flush() { glFlush(); }
void Finish() { glFinish(); }

}  // namespace vesk::gl
