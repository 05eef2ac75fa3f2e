/*
 * Applies the three bundled looks in turn at full strength to the sample portrait, and requires
 * nine enabled items and more than 500 pixels that differ from the untouched picture by over 2 of
 * 255.
 */
#include <gtest/gtest.h>

#include "makeup_rig.h"
#include "support/gl_test_context.h"

namespace makeup_test {
namespace {

class MakeupPortrait : public vesk::test::GlTest {};

TEST_F(MakeupPortrait, BundledStylesChangeTheFace) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  for (const char* style : {"natural", "office", "evening"}) {
    const std::string text = BundledStyle(style);
    ASSERT_FALSE(text.empty()) << style;
    ASSERT_TRUE(rig.ApplyStyle("1|" + text)) << style;
    EXPECT_EQ(rig.stage().enabledItems(), 9) << style;
    const Image out = rig.Run();
    vesk::test::WriteForReview(std::string("makeup_style_") + style, out);
    EXPECT_GT(Count(Changed(out, rig.picture(), 2)), 500u) << style;
  }
}

}  // namespace
}  // namespace makeup_test
