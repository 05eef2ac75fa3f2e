// The shipped soft stamp is what its generator makes.
#include <gtest/gtest.h>

#include "platform/io/image_codec.h"
#include "platform/resources/resources.h"
#include "soft_stamp.h"

namespace brush_test {
namespace {

// Compares decoded pixels rather than file bytes, so a different PNG compression of the same
// picture still passes.
TEST(SoftStampTest, ShippedImageMatchesItsGenerator) {
  const auto bytes = vesk::Resources::Read("textures/Common/Textures/Brush/brush_tex_soft.png");
  ASSERT_TRUE(bytes) << "run build/bin/brushstamp";
  const std::optional<vesk::Image> decoded = vesk::DecodeImage(*bytes, {}, "brush_tex_soft");
  ASSERT_TRUE(decoded);
  const vesk::Image& shipped = *decoded;
  const vesk::Image made = brushstamp::SoftStamp();
  // The sizes are checked first because images of different shape can hold equally many bytes,
  // such as 2 x 8 and 4 x 4.
  ASSERT_EQ(shipped.width, made.width);
  ASSERT_EQ(shipped.height, made.height);
  EXPECT_EQ(shipped.rgba, made.rgba) << "regenerate with build/bin/brushstamp";
}

TEST(SoftStampTest, FalloffIsSolidInsideAndFadesSmoothlyToTheRim) {
  EXPECT_EQ(brushstamp::SoftStampCoverage(0), 1);
  EXPECT_EQ(brushstamp::SoftStampCoverage(brushstamp::kSoftStampCore), 1);
  EXPECT_NEAR(brushstamp::SoftStampCoverage(0.7f), 0.5f, 1e-6);
  EXPECT_EQ(brushstamp::SoftStampCoverage(1), 0);
  EXPECT_EQ(brushstamp::SoftStampCoverage(1.4f), 0);  // the corners
  // Compares neighbours 0.01 apart from the centre to beyond the rim. Equal values are allowed,
  // since the coverage is flat inside the core and outside the rim.
  for (float r = 0; r < 1.2f; r += 0.01f) {
    EXPECT_LE(brushstamp::SoftStampCoverage(r + 0.01f), brushstamp::SoftStampCoverage(r));
  }
}

}  // namespace
}  // namespace brush_test
