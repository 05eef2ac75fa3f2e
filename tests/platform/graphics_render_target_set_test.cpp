/*
 * Draws into several render targets at once through a RenderTargetSet, and copies textures with
 * and without a shader. A command list refers to a set, which in turn refers to its targets, so
 * either can be gone when the list runs. Refused or skipped work must leave both the set and the
 * pixels as they were. The tests check this through log lines, pixels read back and the count of
 * draws issued.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/gl/draw_ops.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_set.h"
#include "platform/graphics/texture_2d.h"
#include "platform/graphics/texture_copy.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;
using test::PixelAt;

// The grey is what a clear to 0.25 leaves in an 8-bit channel: 0.25 * 255 = 63.75, stored as 64.
constexpr Color32 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGrey{64, 64, 64, 255};

// Without a camera, positions are clip coordinates.
const Matrix4x4 kLeftHalf = Matrix4x4::Translate({-0.5f, 0, 0}) * Matrix4x4::Scale({1, 2, 1});

void Fill(RenderTexture& target, const Color& colour) {
  CommandBuffer commands;
  commands.SetRenderTarget(&target);
  commands.ClearRenderTarget(false, true, colour);
  Graphics::ExecuteCommandBuffer(commands);
}

// "_Color" at output location 0, "_Color2" at location 1.
constexpr const char* kTwoOutputs = R"(
uniform vec4 _Color;
uniform vec4 _Color2;
#vertex
void main() { gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }
#fragment
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = _Color; second = _Color2; }
)";

class RenderTargetSetTest : public GlTest {
 protected:
  std::unique_ptr<Mesh> quad = Mesh::CreateQuad();
  Material twoColours{Shader::FromSource("Test/TwoOutputs", kTwoOutputs)};
  RenderTexture a{8, 8}, b{8, 8};
  void SetUp() override {
    GlTest::SetUp();
    twoColours.SetColor("_Color", {1, 0, 0, 1});
    twoColours.SetColor("_Color2", {0, 0, 1, 1});
  }
  // Clears the set grey and draws the left half.
  CommandBuffer DrawLeftHalf(RenderTargetSet& set) {
    // The list is returned by value but refers to the set, the quad and the material, so the
    // caller decides whether they are still there at execution.
    CommandBuffer commands("Set");
    commands.SetRenderTargets(&set);
    commands.ClearRenderTarget(false, true, {0.25f, 0.25f, 0.25f, 1});
    commands.DrawMesh(quad.get(), kLeftHalf, &twoColours);
    return commands;
  }
};

TEST_F(RenderTargetSetTest, OneDrawWritesEachOutputIntoItsTarget) {
  RenderTargetSet set{&a, &b};
  RenderTexture after(8, 8);
  CommandBuffer commands = DrawLeftHalf(set);
  // A plain target afterwards gets output 0 only, and the set's targets stay as drawn.
  commands.SetRenderTarget(&after);
  commands.ClearRenderTarget(false, true, {0, 0, 0, 1});
  // The same two-output material now draws into one target: location 0 gives red, and the blue of
  // location 1 has nowhere to go.
  commands.DrawMesh(quad.get(), kLeftHalf, &twoColours);
  for (int replay = 0; replay < 2; ++replay) {
    // A target made anew between replays (new GPU memory, maybe a reused name) is drawn too.
    if (replay == 1) a.Release();
    Graphics::ExecuteCommandBuffer(commands);
    const Image first = test::ReadBack(a), second = test::ReadBack(b), plain = test::ReadBack(after);
    EXPECT_EQ(PixelAt(first, 1, 4), kRed) << replay;
    EXPECT_EQ(PixelAt(second, 1, 4), kBlue) << replay;
    EXPECT_EQ(PixelAt(first, 6, 4), kGrey) << replay;  // the clear reached both
    EXPECT_EQ(PixelAt(second, 6, 4), kGrey) << replay;
    EXPECT_EQ(PixelAt(plain, 1, 4), kRed) << replay;
    EXPECT_EQ(PixelAt(plain, 6, 4), (Color32{0, 0, 0, 255})) << replay;
  }
}

TEST_F(RenderTargetSetTest, UnfitTargetsAreRefusedAndTheSetKeepsItsOwn) {
  // Only `small` differs in size; the other three match the set, so in the row of five the number
  // of targets is the sole reason to refuse.
  RenderTexture small(4, 8), c(8, 8), d(8, 8), e(8, 8);
  struct Case {
    const char* name;
    std::initializer_list<RenderTexture*> targets;
    const char* why;
  };
  const Case cases[] = {
      {"none", {}, "0 targets"},
      {"five", {&a, &b, &c, &d, &e}, "5 targets"},
      {"null", {&a, nullptr}, "a null target"},
      {"twice", {&a, &a}, "named twice"},
      {"sizes differ", {&a, &small}, "is 4 x 8, not 8 x 8"},
  };
  RenderTargetSet set{&a, &b};
  for (const Case& row : cases) {
    // A new capture for each row, so that the count covers this refusal alone.
    test::LogCapture log;
    EXPECT_FALSE(set.SetTargets(row.targets)) << row.name;
    EXPECT_EQ(log.count(row.why), 1u) << row.name;
    // A refusal must not leave a half-changed set: the two original targets stay, in their places.
    EXPECT_TRUE(set.Holds({&a, &b})) << row.name;
  }
  // Four targets are accepted where five were refused, and `b` may move from place 1 to place 3.
  EXPECT_TRUE(set.SetTargets({&c, &d, &e, &b}));
  EXPECT_EQ(set.count(), 4u);
}

// Covers two kinds of loss: a live set with one dead target, and a set that is itself destroyed.
// In both the whole draw is dropped, so `a` stays untouched although it is alive and only its
// neighbour died.
TEST_F(RenderTargetSetTest, DrawsIntoAGoneTargetAreSkippedAndLoggedOnce) {
  auto doomed = std::make_unique<RenderTexture>(8, 8);
  RenderTargetSet set{&a, doomed.get()};
  auto gone = std::make_unique<RenderTargetSet>(std::initializer_list<RenderTexture*>{&b});
  CommandBuffer commands = DrawLeftHalf(set);
  CommandBuffer second = DrawLeftHalf(*gone);
  // White is neither the grey of the clear nor a colour of the draw, so the pixel checks below
  // would catch a skipped draw whose clear still ran.
  Fill(a, {1, 1, 1, 1});
  Fill(b, {1, 1, 1, 1});
  doomed.reset();
  gone.reset();
  test::LogCapture log;
  // Read after the fills, so that only the two replays can change the count.
  const uint64_t draws = gl::DrawsIssued();
  for (int replay = 0; replay < 2; ++replay) {
    Graphics::ExecuteCommandBuffer(commands);
    Graphics::ExecuteCommandBuffer(second);
  }
  EXPECT_EQ(gl::DrawsIssued(), draws);
  EXPECT_EQ(log.count("Render target set: target 1 no longer exists; nothing drawn into it"), 1u);
  EXPECT_EQ(log.count("command 0 names a render target set that no longer exists"), 1u);
  EXPECT_EQ(PixelAt(test::ReadBack(a), 1, 4), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(PixelAt(test::ReadBack(b), 1, 4), (Color32{255, 255, 255, 255}));
}

// A copy between render targets of one size and format moves the bytes without a shader;
// any other pair is drawn with the copy quad. Both give the source's picture.
TEST_F(RenderTargetSetTest, CopiesAreExactWithOrWithoutAShader) {
  Texture2D noise(16, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Each channel is a whole number over 255 and survives 8-bit storage exactly, which lets the
      // comparison below use no tolerance. Pixel (7, 2) gets red 259 % 255 = 4, green 106 and blue
      // (7 ^ 2) * 19 = 95.
      noise.SetPixel(x, y, {(x * 37 % 255) / 255.0f, (y * 53 % 255) / 255.0f, ((x ^ y) * 19 % 255) / 255.0f, 1});
    }
  }
  noise.Apply();
  RenderTexture source(16, 12), same(16, 12), floats(16, 12, 0, RenderTextureFormat::ARGBHalf);
  Graphics::Blit(&noise, &source);
  const Image expected = test::ReadBack(source);
  struct Case {
    const char* name;
    Texture* from;
    RenderTexture* to;
    bool withoutShader;
  };
  // The byte copy needs two different render targets of equal size and format; the last three rows
  // each break one of these conditions.
  const Case cases[] = {{"same descriptor", &source, &same, true},
                        {"another format", &source, &floats, false},
                        {"a CPU texture", &noise, &same, false},
                        {"into itself", &source, &source, false}};
  for (const Case& row : cases) {
    EXPECT_EQ(CopiesWithoutShader(row.from, row.to), row.withoutShader) << row.name;
    // Wipes what an earlier row left, so an old picture cannot pass for a new copy. The self-copy
    // is spared, since its destination is also the source.
    if (row.from != row.to) Fill(*row.to, {0, 0, 0, 0});
    CommandBuffer commands;
    commands.CopyTexture(row.from, row.to);
    const uint64_t draws = gl::DrawsIssued();
    Graphics::ExecuteCommandBuffer(commands);
    EXPECT_GE(gl::DrawsIssued(), draws + 1) << row.name;  // a frame that copies does draw
    if (row.to->isFloat()) continue;  // read back as floats; the shader copy is tested elsewhere
    EXPECT_TRUE(test::ImagesNear(row.name, test::ReadBack(*row.to), expected, 0, 0)) << row.name;
  }
  // Same format but half the size, so the picture has to be scaled by a draw.
  RenderTexture half(8, 6);
  EXPECT_FALSE(CopiesWithoutShader(&source, &half));
}

}  // namespace
}  // namespace vesk
