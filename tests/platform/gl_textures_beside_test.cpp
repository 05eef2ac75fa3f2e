/*
 * Tests TexturesBeside, which is given a list of shapes up front and later hands out a matching
 * texture on each Take. The first test covers matching, separate storage and the freeing of what
 * is left; the second covers construction with no current context, where each Take comes back
 * empty. Both capture the log, since silence or a single message is part of what they check.
 */
#include <gtest/gtest.h>

#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"
#include "platform/gl/textures_beside.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace vesk::gl {
namespace {

using test::GlTest;

// Clears `texture` to one colour through a framebuffer of this context and reads it back.
Image ClearedThrough(const Texture& texture, int w, int h, float r, float g, float b) {
  const Framebuffer framebuffer = Framebuffer::Create();
  // The earlier binding is put back before the local framebuffer is destroyed, so the caller's
  // state survives.
  const uint32_t previous = state::boundFramebuffer();
  EXPECT_TRUE(AttachTargets(framebuffer, texture, nullptr));
  state::BindFramebuffer(framebuffer.id());
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  state::BindFramebuffer(previous);
  return test::ReadTexture(texture.id(), w, h);
}

TEST_F(GlTest, TexturesMadeBesideAreTakenOnceEachAndOnlyForTheirShape) {
  test::LogCapture log;
  const LiveCounts before = LiveObjects();
  const TexturesBeside::Shape wide{48, 32, PixelFormat::RGBA8}, single{16, 16, PixelFormat::R8};
  {
    // The two wide shapes are not neighbours, so Take has to match by shape and not by position.
    const TexturesBeside::Shape shapes[] = {wide, single, wide};
    TexturesBeside beside(shapes);
    EXPECT_FALSE(beside.Take({32, 48, PixelFormat::RGBA8})) << "another size";
    EXPECT_FALSE(beside.Take({48, 32, PixelFormat::R8})) << "another format";
    Texture first = beside.Take(wide), second = beside.Take(wide), red = beside.Take(single);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_TRUE(red);
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(beside.Take(wide)) << "both are taken";
    EXPECT_EQ(LiveObjects().textures, before.textures + 3) << "taken textures count as this context's own";

    // Each holds storage of its own that this context draws into and samples.
    EXPECT_EQ(ClearedThrough(first, 48, 32, 1, 0, 0).rgba, test::SolidImage(48, 32, 255, 0, 0).rgba);
    EXPECT_EQ(ClearedThrough(second, 48, 32, 0, 0, 1).rgba, test::SolidImage(48, 32, 0, 0, 255).rgba);
    // Read again after the second was painted blue: if the two shared storage, this red would be
    // gone.
    EXPECT_EQ(test::ReadTexture(first.id(), 48, 32).rgba, test::SolidImage(48, 32, 255, 0, 0).rgba);
  }
  {
    const TexturesBeside::Shape shapes[] = {wide, wide, single};
    TexturesBeside untaken(shapes);
    // The taken texture is a temporary and is freed at the end of this statement.
    EXPECT_TRUE(untaken.Take(wide));
  }  // the two left are freed with it
  // Compared after both blocks, so taken and untaken textures alike must be gone.
  EXPECT_EQ(LiveObjects(), before);
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.texts().empty()) << log.texts().front();
}

TEST_F(GlTest, WithoutACurrentContextNothingIsMadeAndTheFirstTakeSaysWhy) {
  test::LogCapture log;
  const TexturesBeside::Shape wide{48, 32, PixelFormat::RGBA8}, shapes[] = {wide, wide};
  // The context is released just for the constructor and made current again before the first Take,
  // so the failure lies in the making and not in the taking.
  test::GlContext().ReleaseCurrent();
  TexturesBeside beside(shapes);
  ASSERT_TRUE(test::GlContext().MakeCurrent());
  EXPECT_FALSE(beside.Take(wide));
  EXPECT_FALSE(beside.Take(wide));
  EXPECT_FALSE(beside.Take({16, 16, PixelFormat::RGBA8})) << "never asked for: nothing to say";
  EXPECT_EQ(log.count("no current context; allocated here instead"), 1u);
  // Three empty takes leave one message: the second take of the same shape and the shape that was
  // not on the list add nothing.
  EXPECT_EQ(log.texts().size(), 1u);
}

}  // namespace
}  // namespace vesk::gl
