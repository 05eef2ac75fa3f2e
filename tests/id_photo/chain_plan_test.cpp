// The chain planner: shared targets never lose an image still to be read, runs start
// where a change makes the chain stale, and declarations that cannot work are refused.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "id_photo/chain_plan.h"

namespace idphoto_test {
namespace {

using VeskEditEngine::IDPhoto::ChainImage;
using VeskEditEngine::IDPhoto::ChainPlan;
using Declaration = VeskEditEngine::IDPhoto::ChainStage::Declaration;
using enum ChainImage;

// The ID-photo chain's shape: two pass-throughs, a stage with two outputs, kept images.
std::vector<Declaration> IDPhotoShape() {
  return {{"smoothing", {Source}, {Smoothed}},
          {"makeup", {Smoothed}, {MadeUp}, true},
          {"face", {MadeUp}, {Retouched}},
          {"reshaping", {Retouched, PersonMask}, {Warped, WarpedMask}, true},
          {"background", {Warped, WarpedMask, BrushMask}, {Background}},
          {"sticker", {Background}, {Output, StickerMask}},
          {"final", {Output, Warped, WarpedMask, BrushMask, StickerMask}, {Final}}};
}
const std::vector<ChainImage> kKept = {Output, Final};

// Runs `plan` from `start` the way targets behave, and fails on any read of a slot that
// holds another image by then.
void ExpectEveryReadFindsItsImage(const std::vector<Declaration>& stages, ChainPlan& plan, int start) {
  std::vector<int> holder(size_t(plan.slotCount()), -1);
  for (int slot = 0; slot < plan.slotCount(); ++slot) {
    for (int i = 0; i < VeskEditEngine::IDPhoto::kChainImageCount; ++i) {
      if (plan.SlotOf(ChainImage(i)) == slot && plan.Holds(ChainImage(i))) holder[slot] = int(plan.RootOf(ChainImage(i)));
    }
  }
  for (int k = start; k < int(stages.size()); ++k) {
    if (stages[k].passThrough) continue;
    for (ChainImage r : stages[k].reads) {
      if (plan.IsExternal(r)) continue;
      EXPECT_EQ(holder[plan.SlotOf(r)], int(plan.RootOf(r))) << stages[k].name << " reads " << int(r);
    }
    for (ChainImage w : stages[k].writes) holder[plan.SlotOf(w)] = int(w);
  }
  plan.MarkRan(start);
  for (ChainImage kept : kKept) EXPECT_TRUE(plan.Holds(kept)) << int(kept);
}

TEST(ChainPlan, SharesTargetsWithoutLosingAnImageStillToBeRead) {
  const std::vector<Declaration> stages = IDPhotoShape();
  ChainPlan plan(stages, kKept);
  // Pass-throughs hand on the image itself: no target, no copy.
  EXPECT_EQ(plan.RootOf(MadeUp), Smoothed);
  EXPECT_EQ(plan.RootOf(Warped), Retouched);
  EXPECT_TRUE(plan.IsExternal(WarpedMask));
  // Six images in four targets: the smoothed picture's target takes the background once
  // face optimisation has read it, and the final picture once the sticker has.
  EXPECT_EQ(plan.slotCount(), 4);
  EXPECT_EQ(plan.SlotOf(Background), plan.SlotOf(Smoothed));
  EXPECT_EQ(plan.SlotOf(Final), plan.SlotOf(Smoothed));
  EXPECT_NE(plan.SlotOf(Output), plan.SlotOf(StickerMask));
  ExpectEveryReadFindsItsImage(stages, plan, 0);
}

TEST(ChainPlan, ABuiltStageInPlaceOfAPassThroughGetsTargetsOfItsOwn) {
  std::vector<Declaration> stages = IDPhotoShape();
  stages[3].passThrough = false;  // reshaping draws now
  ChainPlan plan(stages, kKept);
  EXPECT_NE(plan.SlotOf(Warped), plan.SlotOf(Retouched));
  EXPECT_EQ(plan.slotSize(plan.SlotOf(WarpedMask)), VeskEditEngine::IDPhoto::ChainImageSize::Mask);
  ExpectEveryReadFindsItsImage(stages, plan, 0);
  // The warped picture survives a whole run, so a change of the background alone runs
  // background, sticker and final composite only.
  plan.MarkRan(0);
  EXPECT_EQ(plan.RunStart({false, false, false, false, true}, {}, 0), 4);
}

struct RunCase {
  const char* what;
  std::vector<bool> changed;
  std::vector<ChainImage> changedInputs;
  int first;
  int expectedStart;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }
};

class ChainRunStart : public testing::TestWithParam<RunCase> {};

TEST_P(ChainRunStart, BeginsWhereTheChangeMakesTheChainStale) {
  const std::vector<Declaration> stages = IDPhotoShape();
  ChainPlan plan(stages, kKept);
  plan.MarkRan(0);  // one whole run: targets hold the last image planned into them
  const RunCase& c = GetParam();
  const int start = plan.RunStart(c.changed, c.changedInputs, c.first);
  EXPECT_EQ(start, c.expectedStart);
  if (start >= 0) ExpectEveryReadFindsItsImage(stages, plan, start);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChainRunStart,
    testing::Values(RunCase{"nothing changed", {}, {}, 0, -1},
                    RunCase{"skin setting", {true}, {}, 0, 0},
                    // The background's target now holds the final picture.
                    RunCase{"sticker", {false, false, false, false, false, true}, {}, 0, 4},
                    RunCase{"final composite", {false, false, false, false, false, false, true}, {}, 0, 6},
                    RunCase{"background", {false, false, false, false, true}, {}, 0, 4},
                    // The smoothed picture's target now holds the background: start earlier.
                    RunCase{"face optimisation", {false, false, true}, {}, 0, 0},
                    RunCase{"new person mask", {}, {PersonMask}, 0, 4},
                    RunCase{"new source", {}, {Source}, 0, 0},
                    // A background-only request leaves a pending skin change for later.
                    RunCase{"skin, asked from the background", {true}, {}, 4, -1},
                    RunCase{"skin and sticker, asked from the background", {true, false, false, false, false, true},
                            {}, 4, 4}),
    [](const testing::TestParamInfo<RunCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(ChainPlan, BeforeAnyRunEverythingRunsWhateverChanged) {
  ChainPlan plan(IDPhotoShape(), kKept);
  EXPECT_EQ(plan.RunStart({false, false, false, false, false, true}, {}, 4), 0);
  plan.MarkRan(0);
  plan.Forget();  // new targets
  EXPECT_EQ(plan.RunStart({false, false, false, false, true}, {}, 4), 0);
}

TEST(ChainPlan, RefusesDeclarationsThatCannotWork) {
  const std::vector<std::vector<Declaration>> broken = {
      {{"a", {Source}, {Smoothed}}, {"b", {Source}, {Smoothed}}},                // written twice
      {{"a", {Retouched}, {Background}}, {"b", {Source}, {Retouched}}},           // read before written
      {{"a", {Source}, {Smoothed}}, {"p", {Smoothed}, {MadeUp}, true}, {"b", {Source}, {MadeUp}}},
  };
  for (const auto& stages : broken) EXPECT_THROW(ChainPlan(stages, {}), std::logic_error) << stages[1].name;
}

}  // namespace
}  // namespace idphoto_test
