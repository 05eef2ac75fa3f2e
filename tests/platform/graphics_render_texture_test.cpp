/*
 * Tests RenderTexture through its life: creation on first use, upload, blit, read-back, resize,
 * swap, pooling and reserved storage. Most checks write known colours with a blit or an upload and
 * read them back, with row 0 at the bottom throughout. A blit leaves its destination active, and
 * ReadPixels reads the active target, so the order of these calls matters. Tests that leave a
 * local target active clear it before the texture goes out of scope. Refusals are seen by their
 * log line and by content that did not change.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;
using test::PixelAt;

// A picture whose every pixel differs, so orientation and placement errors show.
std::unique_ptr<Texture2D> Gradient(int w, int h) {
  auto t = std::make_unique<Texture2D>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Dividing by the size, not by size - 1, keeps values below 1: in a 5 x 3 picture the last
      // pixel (4, 2) gets red 0.8, which is 204, and green 2/3, which is 170.
      t->SetPixel(x, y, {x / float(w), y / float(h), 0.5f, 1});
    }
  }
  t->Apply();
  return t;
}

TEST_F(GlTest, UploadBlitReadBackKeepsBottomRowFirst) {
  auto source = Gradient(5, 3);
  RenderTexture target(5, 3);
  Graphics::Blit(source.get(), &target);
  EXPECT_EQ(RenderTexture::active(), &target);

  // The GL read-back, row 0 first, is the CPU array, bottom row first.
  const Image gpu = test::ReadBack(target);
  Texture2D readBack(5, 3);
  // Reads from `target`, which the blit left active; nothing is set here by hand.
  readBack.ReadPixels({0, 0, 5, 3}, 0, 0);
  const auto expected = source->GetPixels32();
  const auto actual = readBack.GetPixels32();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(actual[y * 5 + x], expected[y * 5 + x]);
      EXPECT_EQ(PixelAt(gpu, x, y), expected[y * 5 + x]);
    }
  }
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, BlitIntoItsOwnSourceReadsTheOldPicture) {
  // Inverts once: a draw that sampled what it was writing would give undefined colours.
  auto invert = Shader::FromSource("Test/Invert", R"(
uniform sampler2D _MainTex;
#vertex
out vec2 uv;
void main() { uv = vesk_UV; gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }
#fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }
)");
  Material material(invert);
  auto source = Gradient(8, 8);
  RenderTexture target(8, 8);
  Graphics::Blit(source.get(), &target);
  // Source and destination are one texture, so the old picture has to be kept apart while the new
  // one is written.
  Graphics::Blit(&target, &target, &material);
  const Image image = test::ReadBack(target);
  for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {3, 5}}) {
    const Color32 s = test::C32(source->GetPixel(x, y));
    const Color32 a = PixelAt(image, x, y);
    // For x = 3 the source red is 0.375 * 255, about 96, so the inverted value is about 159. The
    // tolerance covers the two roundings.
    EXPECT_NEAR(a.r, 255 - s.r, 1);
    EXPECT_NEAR(a.g, 255 - s.g, 1);
  }
  // The material ends up naming the texture the caller passed as source, even though that texture
  // was also the destination.
  EXPECT_EQ(material.mainTexture(), &target);
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, ReleaseKeepsTheDescriptorAndResizeWaitsForIt) {
  test::LogCapture log;
  RenderTexture rt(16, 8, 0, RenderTextureFormat::ARGBHalf);
  ASSERT_TRUE(rt.Create());
  rt.SetSize(32, 32);  // refused while created
  EXPECT_EQ(rt.width(), 16);
  EXPECT_TRUE(log.contains("release it first"));

  rt.Release();
  EXPECT_FALSE(rt.IsCreated());
  rt.SetSize(32, 24);
  // Asking for the native id is itself a use, so this call must come before the check that the
  // texture is created.
  EXPECT_NE(rt.nativeTextureId(), 0u);  // use creates it again
  EXPECT_TRUE(rt.IsCreated());
  EXPECT_EQ(rt.width(), 32);
  EXPECT_EQ(rt.format(), RenderTextureFormat::ARGBHalf);
}

TEST_F(GlTest, ReleasingTheActiveTargetLetsItResize) {
  test::LogCapture log;
  RenderTexture rt(16, 8);
  Graphics::Blit(nullptr, &rt);  // leaves rt active and bound
  ASSERT_EQ(RenderTexture::active(), &rt);
  // Release also has to give up the active slot: if it stayed, the next bind would create the
  // texture again at 16 x 8 and the resize would be refused.
  rt.Release();
  EXPECT_FALSE(rt.IsCreated()) << "a released target must not come back by being rebound";
  EXPECT_EQ(RenderTexture::active(), nullptr);
  rt.SetSize(32, 24);
  EXPECT_EQ(rt.width(), 32);
  EXPECT_FALSE(log.contains("release it first"));
}

TEST_F(GlTest, ImpossibleSizesFailOnceWithALogLine) {
  test::LogCapture log;
  RenderTexture empty(0, 10);
  EXPECT_FALSE(empty.Create());
  EXPECT_FALSE(empty.Create());  // not retried
  // 1048576 pixels wide. This one fails through nativeTextureId, not Create, and reports it with
  // the id 0.
  RenderTexture huge(1 << 20, 4);
  EXPECT_EQ(huge.nativeTextureId(), 0u);
  // One line for each texture: the repeated Create on `empty` adds none.
  EXPECT_EQ(log.count("size not possible"), 2u);
  EXPECT_EQ(RenderTexture::GetTemporary(-1, 5), nullptr);
}

TEST_F(GlTest, LoadPixelsReplacesTheContentAndRefusesWhatDoesNotFit) {
  Image pixels{3, 2, std::vector<uint8_t>(3 * 2 * 4)};
  // 24 bytes, the last one 23 * 11 = 253, so all differ without wrapping and a swapped row or
  // channel would show.
  for (size_t i = 0; i < pixels.rgba.size(); ++i) pixels.rgba[i] = uint8_t(i * 11);
  RenderTexture target(3, 2);
  ASSERT_TRUE(target.LoadPixels(pixels.rgba));
  // Bottom row first in, bottom row first out.
  EXPECT_EQ(test::ReadBack(target).rgba, pixels.rgba);

  test::LogCapture log;
  EXPECT_FALSE(target.LoadPixels(std::vector<uint8_t>(5, 0)));
  RenderTexture floats(3, 2, 0, RenderTextureFormat::ARGBHalf);
  // The byte count is right for 3 x 2 here; the half-float format is what makes the load fail.
  EXPECT_FALSE(floats.LoadPixels(pixels.rgba));
  EXPECT_EQ(log.count("do not fit"), 2u);
  EXPECT_EQ(test::ReadBack(target).rgba, pixels.rgba) << "a refused load leaves the content";
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, FloatTargetsKeepValuesAboveOne) {
  auto bright = Shader::FromSource("Test/Bright", R"(
#vertex
void main() { gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }
#fragment
out vec4 fragColor;
void main() { fragColor = vec4(2.5, -1.0, 0.25, 1.0); }
)");
  // The three colour values are exact in half floats, so they can be compared without a wider
  // tolerance. An 8-bit target would have clamped 2.5 to 1 and -1 to 0.
  Material material(bright);
  RenderTexture rt(4, 4, 0, RenderTextureFormat::ARGBHalf);
  Graphics::Blit(nullptr, &rt, &material);
  Texture2D out(4, 4, TextureFormat::RGBAFloat);
  out.ReadPixels({0, 0, 4, 4}, 0, 0);
  const Color c = out.GetPixel(2, 2);
  EXPECT_FLOAT_EQ(c.r, 2.5f);
  EXPECT_FLOAT_EQ(c.g, -1.0f);
  EXPECT_FLOAT_EQ(c.b, 0.25f);
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, TemporaryPoolReusesAndLaterFrees) {
  // Starts from an empty pool, because the counts below are absolute.
  Graphics::ReleaseCachedResources();
  test::LogCapture log;
  RenderTexture* a = RenderTexture::GetTemporary(64, 32);
  ASSERT_NE(a, nullptr);
  RenderTexture::ReleaseTemporary(a);
  EXPECT_EQ(RenderTexture::GetTemporary(64, 32), a);  // same descriptor: reused
  RenderTexture* half = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGBHalf);
  EXPECT_NE(half, a);
  EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, 2);

  RenderTexture::ReleaseTemporary(a);
  RenderTexture::ReleaseTemporary(half);
  // The second release is logged and otherwise ignored; the idle count of 2 below shows that the
  // texture was not put into the pool twice.
  RenderTexture::ReleaseTemporary(half);
  EXPECT_TRUE(log.contains("already released"));
  // One tick short of the limit both textures are still kept, and the next tick frees them.
  for (int i = 0; i < RenderTexture::kTemporaryFramesToKeep - 1; ++i) RenderTexture::TickTemporaryPool();
  EXPECT_EQ(RenderTexture::temporaryPoolStats().idle, 2);
  RenderTexture::TickTemporaryPool();
  EXPECT_EQ(RenderTexture::temporaryPoolStats().idle, 0);

  RenderTexture own(4, 4);
  RenderTexture::ReleaseTemporary(&own);
  EXPECT_TRUE(log.contains("is not a temporary"));
}

TEST_F(GlTest, TargetsOnReservedStorageDrawUploadAndFreeAsAnyOther) {
  test::LogCapture log;
  const gl::LiveCounts before = gl::LiveObjects();
  constexpr int kSide = 1024;  // a megapixel: smaller pictures reserve nothing
  {
    const RenderTexture::Reservation two[] = {{kSide, kSide, RenderTextureFormat::ARGB32, 2}};
    RenderTexture::ReserveBeside(two);
    // Two take the reserve; the third and the one with depth allocate as usual.
    RenderTexture uploaded(kSide, kSide), drawn(kSide, kSide), third(kSide, kSide), withDepth(kSide, kSide, 24);
    const Image picture = test::SolidImage(kSide, kSide, 10, 200, 30);
    ASSERT_TRUE(uploaded.LoadPixels(picture.rgba));
    const Color colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    RenderTexture* targets[] = {&drawn, &third, &withDepth};
    for (int i = 0; i < 3; ++i) {
      auto solid = test::SolidMaterial(colors[i]);
      Graphics::Blit(nullptr, targets[i], solid.get());
    }
    // Read after the other three were drawn, so a draw that spilled into this texture's storage
    // would show up here.
    EXPECT_EQ(test::ReadBack(uploaded).rgba, picture.rgba);
    for (int i = 0; i < 3; ++i) {
      const Color32 expected = test::C32(colors[i]);
      const Image back = test::ReadBack(*targets[i]);
      EXPECT_EQ(PixelAt(back, 0, 0), expected) << i;
      EXPECT_EQ(PixelAt(back, kSide - 1, kSide - 1), expected) << i;
    }
    RenderTexture::SetActive(nullptr);
    // The reserve is dropped while the four targets still exist; they are destroyed only at the
    // end of this scope, and their storage must last until then.
    RenderTexture::DropReserve();
  }
  const RenderTexture::Reservation two[] = {{kSide, kSide, RenderTextureFormat::ARGB32, 2}};
  RenderTexture::ReserveBeside(two);
  RenderTexture::DropReserve();  // nothing taken, all freed
  const gl::LiveCounts after = gl::LiveObjects();
  // Compares just the kinds of object a target is made of, since whatever the blits have cached is
  // not released in this test.
  EXPECT_EQ(after.textures, before.textures);
  EXPECT_EQ(after.framebuffers, before.framebuffers);
  EXPECT_EQ(after.renderbuffers, before.renderbuffers);
  EXPECT_FALSE(log.contains("allocated here instead"));
}

TEST_F(GlTest, SwappedTargetsTradeContentAndKeepTheirOwnSampling) {
  test::LogCapture log;
  RenderTexture a(4, 2), b(4, 2);
  a.SetFilterMode(FilterMode::Point);
  auto red = test::SolidMaterial({1, 0, 0, 1}), green = test::SolidMaterial({0, 1, 0, 1});
  Graphics::Blit(nullptr, &a, red.get());
  Graphics::Blit(nullptr, &b, green.get());  // b stays active
  ASSERT_TRUE(a.SwapContentWith(b));
  EXPECT_EQ(PixelAt(test::ReadBack(a), 3, 1), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(test::ReadBack(b), 3, 1), (Color32{255, 0, 0, 255}));
  // Filtering belongs to the texture object and not to its content: `a` keeps Point, and `b`,
  // which was never set, keeps Bilinear.
  EXPECT_EQ(a.filterMode(), FilterMode::Point);
  EXPECT_EQ(b.filterMode(), FilterMode::Bilinear);

  // The active target reads from its new memory, not from the other's.
  RenderTexture::SetActive(&a);
  // The second swap gives `a` its red back while it is active. A read through the old binding
  // would still find green.
  ASSERT_TRUE(a.SwapContentWith(b));
  Texture2D pixel(1, 1);
  pixel.ReadPixels({0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(pixel.GetPixels32()[0], (Color32{255, 0, 0, 255}));

  RenderTexture wider(5, 2), half(4, 2, 0, RenderTextureFormat::ARGBHalf), withDepth(4, 2, 24), unmade(4, 2);
  // These three are created so that each is refused for its own difference in width, format or
  // depth. `unmade` is left out on purpose, to be refused for not existing yet.
  for (RenderTexture* other : {&wider, &half, &withDepth}) other->Create();
  // The fifth refusal is a swap of `a` with itself.
  for (RenderTexture* other : {&wider, &half, &withDepth, &unmade, &a}) EXPECT_FALSE(a.SwapContentWith(*other));
  EXPECT_EQ(log.count("cannot swap content"), 5u);
  EXPECT_EQ(PixelAt(test::ReadBack(a), 0, 0), (Color32{255, 0, 0, 255})) << "a refused swap leaves the content";
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, NullDestinationDrawsToTheScreenTarget) {
  RenderTexture screen(6, 4);
  Graphics::SetScreenTarget(&screen);
  auto red = test::SolidMaterial({1, 0, 0, 1});
  Graphics::Blit(nullptr, nullptr, red.get());
  // The reported screen size follows the texture that stands in for the screen.
  EXPECT_EQ(Graphics::screenSize(), (Vector2Int{6, 4}));
  EXPECT_EQ(PixelAt(test::ReadBack(screen), 5, 3), (Color32{255, 0, 0, 255}));
  Graphics::SetScreenTarget(nullptr);
}

}  // namespace
}  // namespace vesk
