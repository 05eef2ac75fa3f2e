/*
 * Checks the store that keeps brush sizes by key for canvas scale 1 and hands out the sizes to
 * apply at another scale. SetOriginalSize converts a screen size and resets lastBrushUpdatedScale;
 * TakeSizesToPush divides the stored sizes by the given scale and records that scale, so a repeat
 * at the same scale yields nothing. Refused input must leave both the entry and the recorded scale
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "edit_scene/brush_size_map.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Message {
namespace {

using Entries = std::vector<BrushSizeMap::Entry>;

// The size check is an ASSERT because it returns from this helper before the loop can index past
// the shorter list. Entries are compared by position, so their order counts too.
void ExpectSizes(const Entries& actual, const Entries& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first);
    EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4f);
  }
}

TEST(BrushSizeMap, KeepsScreenSizesConstantWhileTheCanvasZooms) {
  BrushSizeMap map;
  // Size 20 on a 1080 wide screen with a fitted canvas 810 wide is 26.666 at scale 1.
  ASSERT_TRUE(map.SetOriginalSize(1, 20, 1080, 810));
  EXPECT_NEAR(*map.OriginalSize(1), 26.6667f, 1e-3f);
  ExpectSizes(map.TakeSizesToPush(2), {{1, 13.3333f}});
  EXPECT_EQ(map.lastBrushUpdatedScale, 2);
  // Nothing new to push at (nearly) the same scale.
  EXPECT_TRUE(map.TakeSizesToPush(2).empty());
  // 2.000001f is a different float from 2, so the scales have to be compared with a tolerance.
  EXPECT_TRUE(map.TakeSizesToPush(2.000001f).empty());

  // An animation from 2 to 4: one push per frame, the last at 6.666.
  std::vector<float> pushed;
  for (float scale : {2.5f, 3.f, 3.5f, 4.f}) {
    const Entries sizes = map.TakeSizesToPush(scale);
    ASSERT_EQ(sizes.size(), 1u);
    pushed.push_back(sizes[0].second);
  }
  EXPECT_NEAR(pushed.back(), 6.6667f, 1e-3f);
  // Sorted when read backwards means falling from push to push: about 10.667, 8.889, 7.619, 6.667.
  EXPECT_TRUE(std::is_sorted(pushed.rbegin(), pushed.rend()));
}

TEST(BrushSizeMap, EntriesKeepTheirFirstOrderAndSettingForcesAPush) {
  BrushSizeMap map;
  map.SetOriginalSize(3, 10, 1000, 1000);
  map.SetOriginalSize(1, 20, 1000, 1000);
  ExpectSizes(map.TakeSizesToPush(1), {{3, 10}, {1, 20}});
  map.SetOriginalSize(3, 30, 1000, 500);  // replaced in place, and pushed again at the same scale
  EXPECT_EQ(map.lastBrushUpdatedScale, 0);
  // 30 * 1000 / 500 = 60. Key 1 is pushed again too, although only key 3 changed.
  ExpectSizes(map.TakeSizesToPush(1), {{3, 60}, {1, 20}});

  map.Clear();
  EXPECT_TRUE(map.entries().empty());
  EXPECT_EQ(map.lastBrushUpdatedScale, 0);
  EXPECT_TRUE(map.TakeSizesToPush(2).empty());
}

TEST(BrushSizeMap, RefusesSizesAndScalesThatMakeNoSense) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float size, screenWidth, canvasWidth;
  };
  const Case cases[] = {
      {"empty size field", nan, 1080, 810},
      {"negative size", -4, 1080, 810},
      {"before a picture is fitted", 20, 1080, 0},
      {"infinite size", std::numeric_limits<float>::infinity(), 1080, 810},
      {"overflowing size", 3e38f, 1080, 0.5f},
  };
  BrushSizeMap map;
  map.SetOriginalSize(1, 20, 1080, 810);
  // Leaves the recorded scale at 1, so a refused size that reset it to 0 would show below.
  map.TakeSizesToPush(1);
  for (const Case& c : cases) {
    vesk::test::LogCapture log;
    EXPECT_FALSE(map.SetOriginalSize(1, c.size, c.screenWidth, c.canvasWidth)) << c.name;
    EXPECT_EQ(log.count("refused"), 1u) << c.name;
  }
  EXPECT_NEAR(*map.OriginalSize(1), 26.6667f, 1e-3f);
  EXPECT_EQ(map.lastBrushUpdatedScale, 1);

  // NaN compares false with everything, so a test for scale <= 0 alone would let it through.
  for (float scale : {0.f, -1.f, nan}) {
    vesk::test::LogCapture log;
    EXPECT_TRUE(map.TakeSizesToPush(scale).empty());
    EXPECT_EQ(log.count("not a positive number"), 1u);
  }
  EXPECT_EQ(map.lastBrushUpdatedScale, 1);
}

}  // namespace
}  // namespace VeskEditEngine::Message
