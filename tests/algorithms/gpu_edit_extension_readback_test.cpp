// Read-back, resizing and clearing of render targets, on the real GL path.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

#include "algorithms/edit_extension_methold.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace vesk {
// Found by the test macros next to the type.
static void PrintTo(const Color32& c, std::ostream* os) {
  *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace vesk

namespace VeskEditEngine {
namespace {

using vesk::Color32;
using vesk::RenderTexture;
using vesk::Texture2D;
using vesk::Vector2Int;
using Ext = EditExtensionMethold;

// Quadrant colours, named by where they sit in the picture.
constexpr Color32 kBottomLeft{255, 0, 0, 255}, kBottomRight{0, 255, 0, 255}, kTopLeft{0, 0, 255, 255},
    kTopRight{255, 255, 0, 255};

// A target of `size` showing the four quadrant colours (a 2 x 2 picture drawn with point
// sampling), so any flip or mirror shows in the corners.
std::unique_ptr<RenderTexture> QuadrantTarget(Vector2Int size) {
  Texture2D quadrants(2, 2);
  const Color32 pixels[] = {kBottomLeft, kBottomRight, kTopLeft, kTopRight};  // bottom row first
  quadrants.SetPixels32(pixels);
  // Point sampling keeps the seams hard, so each corner holds one pure colour at any target size.
  quadrants.SetFilterMode(vesk::FilterMode::Point);
  quadrants.Apply();
  auto target = std::make_unique<RenderTexture>(size.x, size.y);
  // Drawing may change the active target, so it is saved and put back. The fixture checks at the
  // end of each test that its own target is still active.
  RenderTexture* previous = RenderTexture::active();
  vesk::Graphics::Blit(&quadrants, target.get());
  RenderTexture::SetActive(previous);
  return target;
}

// Pixels lie row by row with the bottom row first. The cast makes the index size_t before the
// multiplication, so a large texture cannot overflow an int.
Color32 CpuPixel(const Texture2D& t, int x, int y) { return t.GetPixels32()[size_t(y) * t.width() + x]; }

// The corners of the CPU pixels, and of the uploaded GPU copy, show the quadrants. (Float
// textures are not colour-renderable everywhere, so their GPU copy is not read.)
void ExpectQuadrants(Texture2D& t, bool gpuToo = true) {
  // The texture must be at least 2 x 2: with a width or height of 1 two corners would be the same
  // pixel, and different colours would be expected of it.
  const int w = t.width(), h = t.height();
  const vesk::Image gpu =
      gpuToo ? vesk::test::ReadTexture(t.nativeTextureId(), w, h) : vesk::Image{};
  // Call this only when gpuToo is set, since the image is empty otherwise.
  auto gpuPixel = [&](int x, int y) {
    const uint8_t* p = gpu.pixel(x, y);
    return Color32{p[0], p[1], p[2], p[3]};
  };
  const struct {
    int x, y;
    Color32 colour;
  } corners[] = {{0, 0, kBottomLeft}, {w - 1, 0, kBottomRight}, {0, h - 1, kTopLeft}, {w - 1, h - 1, kTopRight}};
  for (const auto& c : corners) {
    SCOPED_TRACE(testing::Message() << "corner " << c.x << "," << c.y << " of " << w << " x " << h);
    EXPECT_EQ(CpuPixel(t, c.x, c.y), c.colour);
    if (gpuToo) {
      EXPECT_EQ(gpuPixel(c.x, c.y), c.colour);
    }
  }
}

// Surrounds each read-back test with checks on state the helpers must not disturb: the active
// target and the pool of temporary targets.
class ReadBackTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Empties the pool of idle targets left by earlier tests, so the pool counts in a test reflect
    // that test alone.
    RenderTexture::ReleaseUnusedTemporaries();
    RenderTexture::SetActive(&elsewhere_);
  }
  void TearDown() override {
    // Every read-back hands its temporary back and leaves the caller's target active.
    EXPECT_EQ(RenderTexture::temporaryPoolStats().inUse, 0);
    EXPECT_EQ(RenderTexture::active(), &elsewhere_);
    // The active target is a member of this fixture, so it is deactivated before the fixture is
    // destroyed.
    RenderTexture::SetActive(nullptr);
  }
  RenderTexture elsewhere_{4, 4};
};

TEST_F(ReadBackTest, FullSizeReadIsBottomRowFirstWithoutATemporary) {
  auto target = QuadrantTarget({1080, 1920});
  std::unique_ptr<Texture2D> full = Ext::ToTexture2D(*target, Ext::kNoSizeLimit);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(Ext::TextureSize(*full), (Vector2Int{1080, 1920}));
  EXPECT_EQ(full->format(), vesk::TextureFormat::RGBA32);
  EXPECT_EQ(full->wrapMode(), vesk::TextureWrapMode::Clamp);
  ExpectQuadrants(*full);
  const auto pool = RenderTexture::temporaryPoolStats();
  // A temporary that had been used and handed back would still count as idle, so a sum of zero
  // shows that none was taken at all.
  EXPECT_EQ(pool.inUse + pool.idle, 0) << "a full-size read needs no temporary target";

  // The longer side shrinks from 1920 to 960, a factor of one half, so the width becomes 540.
  std::unique_ptr<Texture2D> limited = Ext::ToTexture2D(*target, 960);
  ASSERT_NE(limited, nullptr);
  EXPECT_EQ(Ext::TextureSize(*limited), (Vector2Int{540, 960}));
  ExpectQuadrants(*limited);
}

// The limit applies to the longer side, and the other side follows in proportion: for 100 the
// width is 108 * 100 / 192 = 56.25. Limits of zero or below are refused with a message, and
// kNoSizeLimit is the way to ask for full size.
TEST_F(ReadBackTest, LongerSideLimitTable) {
  auto target = QuadrantTarget({108, 192});
  const struct {
    int maxLength;
    std::optional<Vector2Int> size;  // nothing: refused
  } cases[] = {
      {Ext::kNoSizeLimit, Vector2Int{108, 192}},
      {96, Vector2Int{54, 96}},
      {100, Vector2Int{56, 100}},  // 56.25 rounds to 56
      {192, Vector2Int{108, 192}},
      {5000, Vector2Int{108, 192}},  // never scaled up
      {1, Vector2Int{1, 1}},        // the short side does not round away to nothing
      {0, std::nullopt},
      {-7, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxLength " << c.maxLength);
    vesk::test::LogCapture log;
    std::unique_ptr<Texture2D> read = Ext::ToTexture2D(*target, c.maxLength);
    if (!c.size) {
      EXPECT_EQ(read, nullptr);
      EXPECT_TRUE(log.contains("ToTexture2D"));
      continue;
    }
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Ext::TextureSize(*read), *c.size);
    // The 1 x 1 result has a single pixel and cannot show four corners, so only its size is
    // checked.
    if (c.size->x > 1) ExpectQuadrants(*read);
  }
}

// Unlike the limit on the longer side, an exact size ignores the proportions: 40 x 30 may become
// 80 x 10. Ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
TEST_F(ReadBackTest, ExactSizeStretchesAndRoundsFloatSizesHalfToEven) {
  auto target = QuadrantTarget({40, 30});
  const struct {
    vesk::Vector2 requested;
    Vector2Int size;
  } cases[] = {{{80, 10}, {80, 10}}, {{2.5f, 3.5f}, {2, 4}}, {{40, 30}, {40, 30}}, {{7.4f, 9.6f}, {7, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "requested " << c.requested.x << " x " << c.requested.y);
    std::unique_ptr<Texture2D> read = Ext::ToTexture2D(*target, c.requested, vesk::TextureFormat::RGBA32);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Ext::TextureSize(*read), c.size);
    ExpectQuadrants(*read);
  }
  std::unique_ptr<Texture2D> integer = Ext::ToTexture2D(*target, Vector2Int{9, 3});
  ASSERT_NE(integer, nullptr);
  ExpectQuadrants(*integer);
}

TEST_F(ReadBackTest, ExactSizeRefusesImpossibleSizes) {
  auto target = QuadrantTarget({8, 8});
  const auto liveBefore = vesk::GraphicsLiveObjects();
  // One past what the GL driver reports as its limit, so the row stays out of range on any device.
  const int tooLong = vesk::gl::MaxTextureSize() + 1;
  for (Vector2Int size : {Vector2Int{0, 8}, Vector2Int{8, -1}, Vector2Int{tooLong, 8},
                          Vector2Int{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    vesk::test::LogCapture log;
    EXPECT_EQ(Ext::ToTexture2D(*target, size), nullptr);
    EXPECT_TRUE(log.contains("not possible"));
  }
  // Refusing must happen without leaving a texture or target behind, so the live object counts
  // have to match those from before the loop.
  EXPECT_EQ(vesk::GraphicsLiveObjects(), liveBefore);
}

// The call returns nothing, so a size mismatch shows only in the log and in the destination
// keeping its old pixels.
TEST_F(ReadBackTest, ReadIntoAnExistingTextureOnlyOfTheSameSize) {
  auto target = QuadrantTarget({6, 4});
  Texture2D same(6, 4);
  Ext::ToTargetTexture2D(*target, same);
  ExpectQuadrants(same);

  Texture2D other(5, 4);
  const std::vector<Color32> before = other.GetPixels32();
  vesk::test::LogCapture log;
  Ext::ToTargetTexture2D(*target, other);
  EXPECT_TRUE(log.contains("ToTargetTexture2D : Invalid TargetTexture"));
  EXPECT_EQ(other.GetPixels32(), before);
}

TEST_F(ReadBackTest, ResizeKeepsContentAtTheSameSizeAndRefusesBadSizes) {
  auto target = QuadrantTarget({12, 10});
  Ext::ResizeIfNeeded(*target, Vector2Int{12, 10});
  // 12.4 rounds to 12, and 9.5 is a tie that goes to the even 10. The size must be compared after
  // rounding, or this call would recreate the target and lose the picture.
  Ext::ResizeIfNeeded(*target, vesk::Vector2{12.4f, 9.5f});  // rounds to the same size
  ExpectQuadrants(*Ext::ToTexture2D(*target));

  for (Vector2Int bad : {Vector2Int{0, 10}, Vector2Int{-3, -3}, Vector2Int{vesk::gl::MaxTextureSize() + 1, 4}}) {
    SCOPED_TRACE(testing::Message() << bad.x << " x " << bad.y);
    vesk::test::LogCapture log;
    Ext::ResizeIfNeeded(*target, bad);
    EXPECT_TRUE(log.contains("ResizeIfNeeded"));
    EXPECT_EQ(Ext::TextureSize(*target), (Vector2Int{12, 10}));
    EXPECT_TRUE(target->IsCreated());
  }
  ExpectQuadrants(*Ext::ToTexture2D(*target));

  // Another tie: 30.5 goes to the even 30. After a real resize only the size and the created state
  // are checked, not the content.
  Ext::ResizeIfNeeded(*target, vesk::Vector2{30.5f, 20});
  EXPECT_EQ(Ext::TextureSize(*target), (Vector2Int{30, 20}));
  EXPECT_TRUE(target->IsCreated());
}

// Resizing means recreating the storage, and the target must remain active through it.
TEST_F(ReadBackTest, ResizeOfTheActiveTargetLeavesItActive) {
  auto target = QuadrantTarget({8, 8});
  RenderTexture::SetActive(target.get());
  Ext::ResizeIfNeeded(*target, Vector2Int{16, 4});
  EXPECT_EQ(RenderTexture::active(), target.get());
  EXPECT_EQ(Ext::TextureSize(*target), (Vector2Int{16, 4}));
  // Puts the fixture's target back, both because TearDown expects it and because the local target
  // is about to be destroyed.
  RenderTexture::SetActive(&elsewhere_);
}

TEST_F(ReadBackTest, ResizeOfACpuTexture) {
  Texture2D texture(3, 3);
  const std::vector<Color32> marked(9, Color32{9, 8, 7, 6});
  texture.SetPixels32(marked);
  Ext::ResizeIfNeeded(texture, Vector2Int{3, 3});
  EXPECT_EQ(texture.GetPixels32(), marked);
  // The tie 5.5 goes up to 6, since 6 is the even neighbour. The refused size afterwards must
  // leave this 6 x 2 in place.
  Ext::ResizeIfNeeded(texture, vesk::Vector2{5.5f, 2});
  EXPECT_EQ(Ext::TextureSize(texture), (Vector2Int{6, 2}));
  vesk::test::LogCapture log;
  Ext::ResizeIfNeeded(texture, Vector2Int{0, 2});
  EXPECT_EQ(Ext::TextureSize(texture), (Vector2Int{6, 2}));
  EXPECT_FALSE(log.lines().empty());
}

TEST_F(ReadBackTest, ClearFillsTheTargetOnly) {
  auto target = QuadrantTarget({5, 5});
  // A second target with the same size and picture, so a clear that hit the wrong target would
  // show.
  auto bystander = QuadrantTarget({5, 5});
  Ext::Clear(*target, true, vesk::Color(0, 0.5f, 1, 1));
  std::unique_ptr<Texture2D> cleared = Ext::ToTexture2D(*target);
  for (const Color32& p : cleared->GetPixels32()) {
    ASSERT_EQ(p.r, 0);
    // Half of 255 is 127.5, and drivers may round it either way.
    ASSERT_NEAR(p.g, 128, 1);
    ASSERT_EQ(p.b, 255);
    ASSERT_EQ(p.a, 255);
  }
  ExpectQuadrants(*Ext::ToTexture2D(*bystander));
}

TEST_F(ReadBackTest, PixelArraysBecomeTexturesOnlyWhenTheyFit) {
  const std::vector<Color32> bytes = {kBottomLeft, kBottomRight, kTopLeft, kTopRight};
  std::unique_ptr<Texture2D> fromBytes = Ext::ToTexture2D(std::span<const Color32>(bytes), Vector2Int{2, 2});
  ASSERT_NE(fromBytes, nullptr);
  ExpectQuadrants(*fromBytes);

  const std::vector<vesk::Color> floats = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  std::unique_ptr<Texture2D> fromFloats =
      Ext::ToTexture2D(std::span<const vesk::Color>(floats), Vector2Int{2, 2}, vesk::TextureFormat::RGBAFloat);
  ASSERT_NE(fromFloats, nullptr);
  EXPECT_EQ(fromFloats->format(), vesk::TextureFormat::RGBAFloat);
  // Only the pixels in main memory are compared, as the helper skips the GPU copy for float
  // textures.
  ExpectQuadrants(*fromFloats, false);
  // Any shape of the right pixel count will do.
  EXPECT_EQ(Ext::TextureSize(*Ext::ToTexture2D(std::span<const Color32>(bytes), Vector2Int{4, 1})),
            (Vector2Int{4, 1}));

  // -2 * -2 is 4, the same as the number of pixels, so the count alone would accept a negative
  // size. The other rows give 3, 3 and 0.
  for (Vector2Int wrong : {Vector2Int{3, 1}, Vector2Int{1, 3}, Vector2Int{-2, -2}, Vector2Int{0, 4}}) {
    SCOPED_TRACE(testing::Message() << wrong.x << " x " << wrong.y);
    vesk::test::LogCapture log;
    EXPECT_EQ(Ext::ToTexture2D(std::span<const Color32>(bytes), wrong), nullptr);
    EXPECT_EQ(Ext::ToTexture2D(std::span<const vesk::Color>(floats), wrong), nullptr);
    EXPECT_TRUE(log.contains("pixels do not make"));
  }
}

// The result has two parts: texture is the one to use, and created owns a new texture if one had
// to be made. At the same size texture points at the source itself, so the source must outlive the
// result; otherwise the pointer is good only as long as created is.
TEST_F(ReadBackTest, ScaleReturnsTheSameTextureAtItsOwnSize) {
  const std::vector<Color32> bytes = {kBottomLeft, kBottomRight, kTopLeft, kTopRight};
  std::unique_ptr<Texture2D> source = Ext::ToTexture2D(std::span<const Color32>(bytes), Vector2Int{2, 2});
  source->SetFilterMode(vesk::FilterMode::Point);

  Ext::ScaledTexture same = Ext::Scale(*source, Vector2Int{2, 2});
  EXPECT_EQ(same.texture, source.get());
  EXPECT_EQ(same.created, nullptr);

  Ext::ScaledTexture larger = Ext::Scale(*source, Vector2Int{10, 6});
  ASSERT_NE(larger.created, nullptr);
  EXPECT_EQ(larger.texture, larger.created.get());
  EXPECT_EQ(Ext::TextureSize(*larger.texture), (Vector2Int{10, 6}));
  ExpectQuadrants(*larger.texture);

  vesk::test::LogCapture log;
  Ext::ScaledTexture refused = Ext::Scale(*source, Vector2Int{0, 6});
  EXPECT_EQ(refused.texture, nullptr);
  EXPECT_TRUE(log.contains("Scale"));
}

TEST_F(ReadBackTest, ReadBacksLeaveNothingBehind) {
  auto target = QuadrantTarget({32, 16});
  // Counted after the target is made, so the target is part of both counts and only what the
  // read-backs add can make a difference.
  const auto graphicsBefore = vesk::GraphicsLiveObjects();
  const auto glBefore = vesk::gl::LiveObjects();
  {
    auto a = Ext::ToTexture2D(*target, 8);
    auto b = Ext::ToTexture2D(*target, Vector2Int{5, 5});
    auto c = Ext::Scale(*a, Vector2Int{3, 3});
    // The ids are not used. Asking for them lets the GL count cover whatever that request creates
    // for the two textures.
    a->nativeTextureId();
    b->nativeTextureId();
  }
  // Idle temporaries are kept for reuse and are still live objects, so the pool is emptied before
  // counting. The textures themselves went away with the block above.
  RenderTexture::ReleaseUnusedTemporaries();
  EXPECT_EQ(vesk::GraphicsLiveObjects(), graphicsBefore);
  EXPECT_EQ(vesk::gl::LiveObjects(), glBefore);
}

}  // namespace
}  // namespace VeskEditEngine
