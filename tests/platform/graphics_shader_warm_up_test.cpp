#include <gtest/gtest.h>

#include <string_view>

#include "graphics_test_util.h"
#include "platform/gl/draw_ops.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/shader_warm_up.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;

// Every pass is drawn once, an unknown name is skipped with its log line, and the target
// that was active stays active.
TEST_F(GlTest, WarmUpDrawsEveryPassOnceAndLeavesTheActiveTarget) {
  const auto copy = Shader::Find("Hidden/BlitCopy");
  ASSERT_TRUE(copy);
  RenderTexture active(8, 8);
  ASSERT_TRUE(active.Create());
  RenderTexture::SetActive(&active);
  test::LogCapture log;
  const uint64_t before = gl::DrawsIssued();
  const std::string_view names[] = {"Hidden/BlitCopy", "Test/NoSuchShader"};
  WarmUpShaders(names);
  EXPECT_EQ(gl::DrawsIssued() - before, uint64_t(copy->passCount()));
  EXPECT_TRUE(log.contains("Test/NoSuchShader"));
  EXPECT_EQ(RenderTexture::active(), &active);
  RenderTexture::SetActive(nullptr);
}

}  // namespace
}  // namespace vesk
