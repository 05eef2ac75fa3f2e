#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gl/egl_context.h"
#include "platform/gl/objects.h"
#include "platform/io/image.h"

namespace vesk::test {

// The test binary's one surfaceless GL context, made on first use and current from then
// on; destroyed when the binary's tests end.
gl::EglContext& GlContext();

// Fixture for tests on the real GL path.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// An RGBA8 read-back of a GL texture, bottom row first.
Image ReadTexture(uint32_t texture, int width, int height);
// An image of one colour.
Image SolidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Passes when no channel differs by more than `maxDiff` and the mean difference is at
// most `maxMean`. Otherwise names the worst pixels and writes `name`-actual.png,
// -expected.png and -diff.png to $VESK_TEST_OUTPUT.
::testing::AssertionResult ImagesNear(const std::string& name, const Image& actual, const Image& expected,
                                      int maxDiff, double maxMean);

// Writes an image for review to $VESK_TEST_OUTPUT (nothing when the variable is unset).
void WriteForReview(const std::string& name, const Image& image);

}  // namespace vesk::test

namespace vesk::gl {
void PrintTo(const LiveCounts& counts, std::ostream* out);
}  // namespace vesk::gl
