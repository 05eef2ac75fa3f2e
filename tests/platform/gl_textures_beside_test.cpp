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
  const uint32_t previous = state::boundFramebuffer();
  EXPECT_TRUE(AttachTargets(framebuffer, texture, nullptr));
  state::BindFramebuffer(framebuffer.id());
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  state::BindFramebuffer(previous);
  return test::ReadTexture(texture.id(), w, h);
}

TEST_F(GlTest, TexturesMadeBesideAreTakenOnceEachAndOnlyForTheirKind) {
  test::LogCapture log;
  const LiveCounts before = LiveObjects();
  {
    TexturesBeside beside(48, 32, PixelFormat::RGBA8, 2);
    EXPECT_FALSE(beside.Take(32, 48, PixelFormat::RGBA8)) << "another size";
    EXPECT_FALSE(beside.Take(48, 32, PixelFormat::R8)) << "another format";
    Texture first = beside.Take(48, 32, PixelFormat::RGBA8);
    Texture second = beside.Take(48, 32, PixelFormat::RGBA8);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(beside.Take(48, 32, PixelFormat::RGBA8)) << "both are taken";
    EXPECT_EQ(LiveObjects().textures, before.textures + 2) << "taken textures count as this context's own";

    // Each holds storage of its own that this context draws into and samples.
    EXPECT_EQ(ClearedThrough(first, 48, 32, 1, 0, 0).rgba, test::SolidImage(48, 32, 255, 0, 0).rgba);
    EXPECT_EQ(ClearedThrough(second, 48, 32, 0, 0, 1).rgba, test::SolidImage(48, 32, 0, 0, 255).rgba);
    EXPECT_EQ(test::ReadTexture(first.id(), 48, 32).rgba, test::SolidImage(48, 32, 255, 0, 0).rgba);
  }
  {
    TexturesBeside untaken(48, 32, PixelFormat::RGBA8, 3);
    EXPECT_TRUE(untaken.Take(48, 32, PixelFormat::RGBA8));
  }  // the two left are freed with it
  EXPECT_EQ(LiveObjects(), before);
  EXPECT_TRUE(log.texts().empty()) << log.texts().front();
}

TEST_F(GlTest, WithoutACurrentContextNothingIsMadeAndTheFirstTakeSaysWhy) {
  test::LogCapture log;
  test::GlContext().ReleaseCurrent();
  TexturesBeside beside(48, 32, PixelFormat::RGBA8, 2);
  ASSERT_TRUE(test::GlContext().MakeCurrent());
  EXPECT_FALSE(beside.Take(48, 32, PixelFormat::RGBA8));
  EXPECT_FALSE(beside.Take(48, 32, PixelFormat::RGBA8));
  EXPECT_EQ(log.count("no current context; allocated here instead"), 1u);
}

}  // namespace
}  // namespace vesk::gl
