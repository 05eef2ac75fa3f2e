/*
 * Checks Texture2D from both sides: the pixels it holds on the CPU, and what a shader samples
 * after they are uploaded. The usual path writes pixels, calls Apply, blits into a RenderTexture
 * and reads that back. ReadPixels takes its data from the active target, so the blit has to come
 * before it and the reset to null after it. Other tests cover input that must be refused without
 * changing the texture, work without a GL context, and textures owned by someone else.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/objects.h"
#include "platform/gl/texture_ops.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;

struct FormatCase {
  TextureFormat format;
  Color written;
  Color expected;  // what reading (CPU and GPU alike) gives back
  // For the byte formats this is half a step, 0.5 / 255, the most that rounding to the nearest
  // byte can be off.
  float tolerance;
};

class TextureFormats : public GlTest, public testing::WithParamInterface<FormatCase> {};

// Writes one pixel, then reads it on the CPU and again after a trip through the GPU. Both must
// match the same expected colour.
TEST_P(TextureFormats, PixelsReadBackTheSameOnCpuAndGpu) {
  const FormatCase& c = GetParam();
  Texture2D texture(2, 1, c.format);
  texture.SetFilterMode(FilterMode::Point);
  texture.SetPixel(1, 0, c.written);
  const Color cpu = texture.GetPixel(1, 0);
  EXPECT_NEAR(cpu.r, c.expected.r, c.tolerance);
  EXPECT_NEAR(cpu.g, c.expected.g, c.tolerance);
  EXPECT_NEAR(cpu.b, c.expected.b, c.tolerance);
  EXPECT_NEAR(cpu.a, c.expected.a, c.tolerance);

  texture.Apply();
  // A float target keeps values such as -4 or 7, which an 8-bit one would clamp to the range 0 to
  // 1.
  RenderTexture target(2, 1, 0, RenderTextureFormat::ARGBFloat);
  Graphics::Blit(&texture, &target);
  Texture2D readBack(2, 1, TextureFormat::RGBAFloat);
  // Reads from the target the blit left active, so resetting the active target has to wait until
  // after this.
  readBack.ReadPixels({0, 0, 2, 1}, 0, 0);
  RenderTexture::SetActive(nullptr);
  const Color gpu = readBack.GetPixel(1, 0);
  EXPECT_NEAR(gpu.r, c.expected.r, c.tolerance);
  EXPECT_NEAR(gpu.g, c.expected.g, c.tolerance);
  EXPECT_NEAR(gpu.b, c.expected.b, c.tolerance);
  EXPECT_NEAR(gpu.a, c.expected.a, c.tolerance);
}

// Turns a case into a readable test name. The list is indexed by the enum's value, so it must keep
// the order of TextureFormat and grow with it, and googletest accepts only letters, digits and
// underscores here.
std::string FormatName(const testing::TestParamInfo<FormatCase>& info) {
  static const char* const names[] = {"RGBA32", "RGBAHalf", "RGBAFloat", "R8", "Alpha8", "RHalf", "RFloat"};
  return names[static_cast<int>(info.param.format)];
}

const Color kSample{0.2f, 0.4f, 0.6f, 0.8f};
INSTANTIATE_TEST_SUITE_P(
    AllFormats, TextureFormats,
    testing::Values(FormatCase{TextureFormat::RGBA32, kSample, kSample, 0.5f / 255},
                    FormatCase{TextureFormat::RGBAHalf, {1.5f, -2, 0.1f, 1}, {1.5f, -2, 0.1f, 1}, 1e-3f},
                    FormatCase{TextureFormat::RGBAFloat, {3, -4, 1e-3f, 0}, {3, -4, 1e-3f, 0}, 1e-6f},
                    // Single channels read as red, alpha-only as black with alpha.
                    FormatCase{TextureFormat::R8, kSample, {0.2f, 0, 0, 1}, 0.5f / 255},
                    FormatCase{TextureFormat::Alpha8, kSample, {0, 0, 0, 0.8f}, 0.5f / 255},
                    FormatCase{TextureFormat::RHalf, {7, 1, 1, 0}, {7, 0, 0, 1}, 1e-3f},
                    FormatCase{TextureFormat::RFloat, {-0.5f, 1, 1, 0}, {-0.5f, 0, 0, 1}, 1e-6f}),
    FormatName);

// A refused call must leave the pixels as they were and log one line.
TEST_F(GlTest, WrongPixelCountsChangeNothing) {
  test::LogCapture log;
  Texture2D texture(2, 2);
  texture.SetPixel(0, 0, {1, 0, 0, 1});
  // Three colours for a texture of four pixels, and below five raw bytes where 2 * 2 * 4 = 16 are
  // needed.
  const std::vector<Color32> three(3, Color32{9, 9, 9, 9});
  texture.SetPixels32(three);
  const std::vector<uint8_t> raw(5);
  EXPECT_FALSE(texture.LoadRawTextureData(raw));
  EXPECT_EQ(texture.GetPixels32()[0], (Color32{255, 0, 0, 255}));
  EXPECT_EQ(log.count("Texture2D"), 2u);
  texture.SetPixel(5, 5, {1, 1, 1, 1});  // outside: ignored
  // Both reads end up at the last pixel, since (5, 5) clamps to (1, 1).
  EXPECT_EQ(texture.GetPixel(5, 5), texture.GetPixel(1, 1));  // reads clamp
}

TEST_F(GlTest, PngRoundTripAndUndecodableBytes) {
  Texture2D picture(3, 2);
  picture.SetPixel(0, 0, {1, 0, 0, 1});
  picture.SetPixel(2, 1, {0, 0, 1, 0.5f});
  const std::vector<uint8_t> png = picture.EncodeToPNG();
  ASSERT_FALSE(png.empty());

  // Starts with another size and format on purpose: a successful load replaces both.
  Texture2D loaded(2, 2, TextureFormat::RGBAFloat);
  ASSERT_TRUE(loaded.LoadImage(png));
  EXPECT_EQ(loaded.width(), 3);
  EXPECT_EQ(loaded.format(), TextureFormat::RGBA32);
  EXPECT_EQ(loaded.GetPixels32(), picture.GetPixels32());

  test::LogCapture log;
  // Bytes that are no image must fail before anything is replaced, so size and pixels are still
  // those of the earlier load.
  const std::vector<uint8_t> junk{1, 2, 3, 4, 5};
  EXPECT_FALSE(loaded.LoadImage(junk));
  EXPECT_EQ(loaded.width(), 3);  // unchanged
  EXPECT_EQ(loaded.GetPixels32(), picture.GetPixels32());
  EXPECT_FALSE(log.lines().empty());
}

TEST_F(GlTest, WorksOnTheCpuWithoutAContext) {
  // CPU-only users (image algorithms) may have no GL context; uploads wait for one.
  test::GlContext().ReleaseCurrent();
  ASSERT_FALSE(gl::HasCurrentContext());
  test::LogCapture log;
  Texture2D picture(3, 2);
  picture.SetPixel(2, 1, {0, 1, 0, 1});
  picture.Apply();
  Texture2D copy(1, 1);
  // Encoding and decoding both run without GL, and loading resizes the 1 x 1 texture to 3 x 2.
  EXPECT_TRUE(copy.LoadImage(picture.EncodeToPNG()));
  EXPECT_EQ(copy.GetPixel(2, 1), (Color{0, 1, 0, 1}));
  EXPECT_TRUE(log.lines().empty()) << log.texts()[0];

  // The context must be current again before the render target is created. Nothing was uploaded
  // until now, so the blit below has to do it.
  ASSERT_TRUE(test::GlContext().MakeCurrent());
  RenderTexture target(3, 2);
  Graphics::Blit(&copy, &target);  // uploaded at first use
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(test::PixelAt(test::ReadBack(target), 2, 1), (Color32{0, 255, 0, 255}));
}

TEST_F(GlTest, ExternalTextureIsSampledButNeverDeleted) {
  const uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 255};
  gl::Texture host = gl::Texture::Create();
  ASSERT_TRUE(gl::AllocateTexture(host, 2, 1, gl::PixelFormat::RGBA8, pixels));
  // Counted with the host's texture already alive, so deleting it along with the wrapper would
  // show as one too few.
  const int texturesBefore = gl::LiveObjects().textures;
  {
    // The inner scope ends the wrapper's life, and that of the render target, before the count is
    // compared.
    auto wrapped = Texture2D::CreateExternalTexture(host.id(), 2, 1);
    EXPECT_TRUE(wrapped->isExternal());
    EXPECT_EQ(wrapped->nativeTextureId(), host.id());
    RenderTexture target(2, 1);
    Graphics::Blit(wrapped.get(), &target);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(test::PixelAt(test::ReadBack(target), 1, 0), (Color32{40, 50, 60, 255}));

    test::LogCapture log;
    EXPECT_TRUE(wrapped->EncodeToPNG().empty());  // no CPU pixels
    EXPECT_FALSE(log.lines().empty());
  }
  EXPECT_EQ(gl::LiveObjects().textures, texturesBefore);
  // Reading the texture once more shows that it still exists and kept its contents.
  EXPECT_EQ(test::PixelAt(test::ReadTexture(host.id(), 2, 1), 0, 0), (Color32{10, 20, 30, 255}));
}

TEST_F(GlTest, ReadPixelsPlacesAndClips) {
  RenderTexture target(4, 4);
  auto green = test::SolidMaterial({0, 1, 0, 1});
  Graphics::Blit(nullptr, &target, green.get());
  Texture2D out(4, 4);
  // Copies two pixels into row 2, starting at column 1. In the flat array that is index 2 * 4 + 1
  // = 9, while index 8 just left of it keeps its initial zero.
  out.ReadPixels({0, 0, 2, 1}, 1, 2);  // placed at (1, 2)
  EXPECT_EQ(out.GetPixels32()[2 * 4 + 1], (Color32{0, 255, 0, 255}));
  EXPECT_EQ(out.GetPixels32()[2 * 4 + 0], (Color32{0, 0, 0, 0}));

  test::LogCapture log;
  Texture2D clipped(4, 4);
  // From (2, 2) a 4 x 4 target has only two more columns and rows. The part that exists lands at
  // (0, 0), so (1, 1) is the last pixel filled and (2, 2) is not touched.
  clipped.ReadPixels({2, 2, 4, 4}, 0, 0);  // only 2 x 2 of it exists
  EXPECT_TRUE(log.contains("clipped to 2 x 2"));
  EXPECT_EQ(clipped.GetPixel(1, 1), (Color{0, 1, 0, 1}));
  EXPECT_EQ(clipped.GetPixel(2, 2), (Color{0, 0, 0, 0}));
  RenderTexture::SetActive(nullptr);
}

}  // namespace
}  // namespace vesk
