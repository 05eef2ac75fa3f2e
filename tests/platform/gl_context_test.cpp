/*
 * Tests the GL layer against a live context: its reported limits, the ownership of GL objects and
 * contexts, sharing between contexts, and the cache of bound state. Several tests go behind the
 * wrappers with raw gl calls, either to ask the driver what is really bound or to play the part of
 * foreign code. Such calls leave the cache out of step, so ResetState has to follow them.
 */
#include <gtest/gtest.h>

#include "platform/gl/capabilities.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/objects.h"
#include "platform/gl/state.h"
#include "platform/gl/texture_ops.h"
#include "support/gl_test_context.h"

namespace vesk::gl {
namespace {

using test::GlTest;

TEST_F(GlTest, ContextReportsLimitsAndWorkaroundTable) {
  EXPECT_TRUE(test::GlContext().isCurrent());
  EXPECT_TRUE(test::GlContext().owned());
  // Lower bounds, because the actual limits differ between drivers.
  EXPECT_GE(MaxTextureSize(), 2048);
  EXPECT_GE(MaxVertexUniformVectors(), 256);
  ASSERT_FALSE(Workarounds().empty());
  for (const Workaround& w : Workarounds()) {
    EXPECT_FALSE(w.name.empty());
    EXPECT_FALSE(w.reason.empty());
  }
}

TEST_F(GlTest, ObjectsAreCountedWhileOwnedAndWrappedNamesAreNeverDeleted) {
  const LiveCounts before = LiveObjects();
  {
    Texture texture = Texture::Create();
    Framebuffer framebuffer = Framebuffer::Create();
    Buffer buffer = Buffer::Create();
    VertexArray vertexArray = VertexArray::Create();
    Program program = Program::Create();
    Shader shader = Shader::Create(GL_VERTEX_SHADER);
    Renderbuffer renderbuffer = Renderbuffer::Create();
    LiveCounts now = LiveObjects();
    // One object of each of the seven kinds was made above.
    EXPECT_EQ(now.total(), before.total() + 7);
    EXPECT_EQ(now.textures, before.textures + 1);

    ASSERT_TRUE(AllocateTexture(texture, 2, 2, PixelFormat::RGBA8, nullptr));
    Texture moved = std::move(texture);  // moving does not count twice nor delete
    EXPECT_FALSE(texture);
    EXPECT_EQ(LiveObjects(), now);

    { Texture alias = Texture::Wrap(moved.id()); }
    // The alias has been destroyed by now. The name must still be a texture and the counts
    // unchanged, since wrapping takes no ownership.
    EXPECT_TRUE(glIsTexture(moved.id()));
    EXPECT_EQ(LiveObjects(), now);
  }
  EXPECT_EQ(LiveObjects(), before);
}

TEST_F(GlTest, AdoptedContextIsUsedButNotDestroyed) {
  auto adopted = EglContext::AdoptCurrent();
  ASSERT_NE(adopted, nullptr);
  EXPECT_FALSE(adopted->owned());
  EXPECT_EQ(adopted->nativeContext(), test::GlContext().nativeContext());
  // Dropping the adopted wrapper must leave the context current for the code that owns it.
  adopted.reset();
  EXPECT_TRUE(test::GlContext().isCurrent());
}

TEST_F(GlTest, SharedContextSeesTheHostsTextures) {
  // Declared outside the block so that it outlives the context that created it; the shared object
  // is then checked and freed through the test's context.
  Texture host;
  {
    auto hostContext = EglContext::CreateSurfaceless(test::GlContext().nativeContext());
    ASSERT_NE(hostContext, nullptr);
    ASSERT_TRUE(hostContext->isCurrent());
    host = Texture::Create();
    ASSERT_TRUE(AllocateTexture(host, 2, 2, PixelFormat::RGBA8, nullptr));
    // Creating the host context made it current. Switching back before the block ends means it is
    // no longer current when destroyed, and the check below asks the other context.
    ASSERT_TRUE(test::GlContext().MakeCurrent());
  }
  EXPECT_TRUE(glIsTexture(host.id()));
}

TEST_F(GlTest, ResetStateResyncsAfterForeignCode) {
  Texture color = Texture::Create();
  ASSERT_TRUE(AllocateTexture(color, 4, 4, PixelFormat::RGBA8, nullptr));
  Framebuffer ours = Framebuffer::Create();
  state::BindFramebuffer(ours.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id(), 0);

  // Foreign code moves the binding and turns on a test we never use.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_SCISSOR_TEST);

  state::ResetState();
  // The same framebuffer was bound through the cache earlier. Without the reset, a cache that
  // still held it would skip this call and framebuffer 0 would stay bound.
  state::BindFramebuffer(ours.id());
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), ours.id());
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GlTest, DeletedTexturesLeaveNoStaleBinding) {
  // Deleting unbinds the name in GL; a cache that still held it would skip the next bind
  // of an object that reuses the name.
  uint32_t name = 0;
  {
    Texture first = Texture::Create();
    name = first.id();
    state::BindTexture(3, name);
  }
  state::BindTexture(3, name);  // the name again (as a reused one would be)
  // The binding query answers for the active unit, so unit 3 is selected first.
  glActiveTexture(GL_TEXTURE3);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), name);
  glBindTexture(GL_TEXTURE_2D, 0);
  // No Texture owns the name that was bound again, so it is deleted by hand; the reset then brings
  // the cache back in line with these raw calls.
  glDeleteTextures(1, &name);
  state::ResetState();
}

}  // namespace
}  // namespace vesk::gl
