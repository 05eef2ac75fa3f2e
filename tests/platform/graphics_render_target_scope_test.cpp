// Scope guards for the active render target and pooled temporaries: whatever way the
// scope is left, the previous target comes back and the temporary goes back to the pool.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "graphics_test_util.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"

namespace vesk {
namespace {

using test::GlTest;

TEST_F(GlTest, ActiveTargetComesBackOnEveryWayOut) {
  RenderTexture outer(4, 4), inner(4, 4), blitted(4, 4);
  RenderTexture::SetActive(&outer);
  try {
    const ActiveTargetScope scope(&inner);
    EXPECT_EQ(RenderTexture::active(), &inner);
    throw std::runtime_error("early way out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(RenderTexture::active(), &outer);
  {
    const ActiveTargetScope keep;  // a blit leaves its destination active
    Graphics::Blit(nullptr, &blitted, test::SolidMaterial({1, 0, 0, 1}).get());
    EXPECT_EQ(RenderTexture::active(), &blitted);
  }
  EXPECT_EQ(RenderTexture::active(), &outer);

  auto gone = std::make_unique<RenderTexture>(4, 4);
  RenderTexture::SetActive(gone.get());
  {
    const ActiveTargetScope scope(&inner);
    gone.reset();
  }
  EXPECT_EQ(RenderTexture::active(), nullptr) << "a destroyed target is not brought back";
}

TEST_F(GlTest, TemporaryGoesBackToThePoolOnEveryWayOut) {
  RenderTexture::ReleaseUnusedTemporaries();
  const int inUse = RenderTexture::temporaryPoolStats().inUse;
  try {
    TemporaryRenderTexture t(8, 8);
    ASSERT_TRUE(t);
    EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, inUse + 1);
    throw std::runtime_error("early way out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, inUse);

  TemporaryRenderTexture moved;
  {
    TemporaryRenderTexture t(8, 8);
    RenderTexture* target = t.get();
    moved = std::move(t);
    EXPECT_FALSE(t);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), target);
  }
  EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, inUse + 1) << "the moved-to guard owns it";
  moved.reset();
  EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, inUse);
  EXPECT_FALSE(TemporaryRenderTexture(0, 8)) << "an impossible size gives an empty guard";
}

}  // namespace
}  // namespace vesk
