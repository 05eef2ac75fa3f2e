/*
 * Records command lists, runs them through Graphics::ExecuteCommandBuffer and checks pixels of the
 * targets they name. A list is plain data that can be run again, and target and viewport set by
 * one command hold for the draws after it. Meshes, materials and textures are referred to and may
 * die before the list runs, whereas property blocks are copied at recording. With no camera
 * involved, the matrices place quads directly in clip space, where -1 to 1 spans the eight pixels.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;
using test::PixelAt;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Without a camera, positions are clip coordinates: a quad scaled by 2 covers the target.
const Matrix4x4 kFull = Matrix4x4::Scale({2, 2, 1});
// The scale applies first, then the shift: x runs from -1 to 0 and y from -1 to 1, which is pixel
// columns 0 to 3.
const Matrix4x4 kLeftHalf = Matrix4x4::Translate({-0.5f, 0, 0}) * Matrix4x4::Scale({1, 2, 1});

class CommandBufferTest : public GlTest {
 protected:
  std::unique_ptr<Mesh> quad = Mesh::CreateQuad();
  std::unique_ptr<Material> red = test::SolidMaterial({1, 0, 0, 1});
  std::unique_ptr<Material> blue = test::SolidMaterial({0, 0, 1, 1});
  RenderTexture target{8, 8};
};

TEST_F(CommandBufferTest, RecordsPlainDataAndReplaysInOrder) {
  CommandBuffer commands("Test");
  commands.SetRenderTarget(&target);
  commands.ClearRenderTarget(false, true, {0, 1, 0, 1});
  commands.DrawMesh(quad.get(), kLeftHalf, blue.get());
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<command::SetRenderTarget>(commands.commands()[0]));
  EXPECT_TRUE(std::holds_alternative<command::ClearRenderTarget>(commands.commands()[1]));
  const auto& draw = std::get<command::DrawMesh>(commands.commands()[2]);
  EXPECT_TRUE(draw.material.refersTo(blue.get()));

  // The second pass shows that running a list neither consumes nor changes it.
  for (int replay = 0; replay < 2; ++replay) {
    Graphics::ExecuteCommandBuffer(commands);
    const Image image = test::ReadBack(target);
    EXPECT_EQ(PixelAt(image, 1, 4), kBlue);   // drawn after the clear
    EXPECT_EQ(PixelAt(image, 6, 4), kGreen);
  }
  commands.Clear();
  EXPECT_TRUE(commands.empty());
}

TEST_F(CommandBufferTest, ViewportAndBlitDestinationSteerLaterDraws) {
  RenderTexture other(8, 8);
  CommandBuffer commands;
  commands.SetRenderTarget(&target);
  commands.ClearRenderTarget(false, true, {0, 0, 0, 1});
  commands.SetViewport({4, 0, 4, 8});
  commands.DrawMesh(quad.get(), kFull, red.get());  // only the right half
  // The copy carries over the black left and red right half, and makes `other` the target with a
  // viewport covering all of it. Had the viewport at x = 4 stayed, the blue quad would fall on
  // columns 4 and 5 and miss pixel (1, 1).
  commands.Blit(&target, &other);
  commands.DrawMesh(quad.get(), kLeftHalf, blue.get());  // lands in `other`
  Graphics::ExecuteCommandBuffer(commands);
  const Image a = test::ReadBack(target), b = test::ReadBack(other);
  EXPECT_EQ(PixelAt(a, 1, 1), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(a, 6, 1), kRed);
  EXPECT_EQ(PixelAt(b, 1, 1), kBlue);
  EXPECT_EQ(PixelAt(b, 6, 1), kRed);
}

TEST_F(CommandBufferTest, DestroyedObjectsAreSkippedAndLoggedOnce) {
  auto doomedMaterial = test::SolidMaterial({1, 1, 1, 1});
  auto doomedTarget = std::make_unique<RenderTexture>(8, 8);
  auto doomedMesh = Mesh::CreateQuad();
  CommandBuffer commands("Stale");
  commands.SetRenderTarget(&target);
  commands.ClearRenderTarget(false, true, {0, 1, 0, 1});
  commands.DrawMesh(quad.get(), kFull, doomedMaterial.get());
  commands.DrawMesh(doomedMesh.get(), kFull, red.get());
  commands.SetRenderTarget(doomedTarget.get());
  commands.DrawMesh(quad.get(), kFull, red.get());  // must not fall into `target`
  commands.Blit(doomedTarget.get(), &target);
  doomedMaterial.reset();
  doomedTarget.reset();
  doomedMesh.reset();

  test::LogCapture log;
  Graphics::ExecuteCommandBuffer(commands);
  Graphics::ExecuteCommandBuffer(commands);
  // Commands 2, 3, 4 and 6 each name one dead object, which makes four lines, and the second run
  // adds none. Command 5 names live objects and is dropped without a line of its own, because the
  // target set before it is gone.
  EXPECT_EQ(log.count("no longer exists"), 4u);
  EXPECT_TRUE(log.contains("Command list 'Stale': command 2 names a material"));
  EXPECT_EQ(PixelAt(test::ReadBack(target), 3, 3), kGreen);
}

TEST_F(CommandBufferTest, PropertyBlocksAreCopiedWhenRecorded) {
  // Brush strokes: hundreds of stamps, each with its own values, in one list.
  auto shader = test::SolidShader();
  Material stamp(shader);
  MaterialPropertyBlock block;
  CommandBuffer commands;
  commands.SetRenderTarget(&target);
  commands.ClearRenderTarget(false, true, {0, 0, 0, 1});
  // 400 stamps go six times round the 64 cells and 16 cells further. A cell's colour depends on
  // its x and y alone, so stamping it again changes nothing.
  for (int i = 0; i < 400; ++i) {
    const int x = i % 8, y = (i / 8) % 8;
    block.SetColor("_Color", {x / 7.0f, y / 7.0f, 1, 1});
    // A cell is 0.25 wide in clip space, one pixel of eight. For x = 3 its centre is 3.5 / 4 - 1 =
    // -0.125, the middle of column 3.
    const Matrix4x4 cell = Matrix4x4::Translate({(x + 0.5f) / 4 - 1, (y + 0.5f) / 4 - 1, 0}) *
                           Matrix4x4::Scale({0.25f, 0.25f, 1});
    commands.DrawMesh(quad.get(), cell, &stamp, 0, 0, &block);
  }
  block.SetColor("_Color", {0, 0, 0, 0});  // changes nothing already recorded
  Graphics::ExecuteCommandBuffer(commands);
  const Image image = test::ReadBack(target);
  for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {3, 5}, {7, 7}}) {
    const Color32 c = PixelAt(image, x, y);
    // For x = 3 the red value is 3 * 255 / 7 = 109 in whole numbers; the tolerance of 1 covers
    // rounding in the target.
    EXPECT_NEAR(c.r, x * 255 / 7, 1) << x << "," << y;
    EXPECT_NEAR(c.g, y * 255 / 7, 1) << x << "," << y;
  }
}

}  // namespace
}  // namespace vesk
