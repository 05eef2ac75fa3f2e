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

// The chain as the template declares it: makeup and face optimisation drawing in place,
// reshaping built, the saved picture composed on request.
std::vector<Declaration> InPlaceShape() {
  return {{.name = "smoothing", .reads = {Source}, .writes = {Smoothed}},
          {.name = "makeup", .reads = {Smoothed}, .writes = {MadeUp}, .inPlace = true},
          {.name = "face", .reads = {MadeUp}, .writes = {Retouched}, .inPlace = true},
          {.name = "reshaping", .reads = {Retouched, PersonMask}, .writes = {Warped, WarpedMask}},
          {.name = "background", .reads = {Warped, WarpedMask, BrushMask}, .writes = {Background}},
          {.name = "sticker", .reads = {Background}, .writes = {Output, StickerMask}},
          {.name = "final",
           .reads = {Output, Warped, WarpedMask, BrushMask, StickerMask},
           .writes = {Final},
           .onRequest = true}};
}

TEST(ChainPlan, InPlaceStagesShareTheirInputsTargetAndCanStartARunOverTheirOwnOutput) {
  ChainPlan plan(InPlaceShape(), kKept);
  EXPECT_EQ(plan.SlotOf(MadeUp), plan.SlotOf(Smoothed));
  EXPECT_EQ(plan.SlotOf(Retouched), plan.SlotOf(Smoothed));
  EXPECT_NE(plan.SlotOf(Warped), plan.SlotOf(Retouched));
  // Within a run the face stage finds the made-up picture; starting the run itself, it
  // finds its own older output there.
  EXPECT_TRUE(plan.HoldsAt(MadeUp, 2, 0));
  plan.MarkRan(0);
  EXPECT_FALSE(plan.HoldsAt(MadeUp, 2, 2));
  EXPECT_TRUE(plan.HoldsAt(Warped, 4, 4));

  // The background takes the shared target after reshaping: a face change, and a
  // reshaping change, must begin with the smoothing again.
  EXPECT_EQ(plan.SlotOf(Background), plan.SlotOf(Smoothed));
  EXPECT_EQ(plan.RunStart({false, false, true}, {}, 0), 0);
  EXPECT_EQ(plan.RunStart({false, false, false, true}, {}, 0), 0);

  // With reshaping passing the picture on, the shared target keeps the retouched picture
  // to the end: a face change starts at the face stage, a makeup change (its output is
  // drawn over) at the smoothing.
  std::vector<Declaration> unwarped = InPlaceShape();
  unwarped[3].passThrough = true;
  ChainPlan kept(unwarped, kKept);
  kept.MarkRan(0);
  EXPECT_EQ(kept.RunStart({false, false, true}, {}, 0), 2);
  EXPECT_EQ(kept.RunStart({false, true}, {}, 0), 0);
}

TEST(ChainPlan, AnInPlaceStageWhoseInputIsStillReadGetsATargetOfItsOwn) {
  std::vector<Declaration> stages = InPlaceShape();
  stages[3].reads.push_back(MadeUp);  // reshaping reads the made-up picture too
  ChainPlan plan(stages, kKept);
  EXPECT_EQ(plan.SlotOf(MadeUp), plan.SlotOf(Smoothed));
  EXPECT_NE(plan.SlotOf(Retouched), plan.SlotOf(MadeUp));
  EXPECT_FALSE(plan.DrawsOverItsInput(2));
  EXPECT_TRUE(plan.DrawsOverItsInput(1));
}

TEST(ChainPlan, AStageOnRequestIsLeftOutOfRunsAndItsOutputGoesStaleWithThem) {
  ChainPlan plan(InPlaceShape(), kKept);
  plan.MarkRan(0);
  EXPECT_FALSE(plan.Holds(Final));
  EXPECT_EQ(plan.RunStart({false, false, false, false, false, false, true}, {}, 0), -1);
  plan.MarkStageRan(6);  // composed for a save
  EXPECT_TRUE(plan.Holds(Final));
  // It took the background's target: a sticker change starts at the background, and the
  // saved picture must be composed again.
  ASSERT_EQ(plan.RunStart({false, false, false, false, false, true}, {}, 0), 4);
  plan.MarkRan(4);
  EXPECT_FALSE(plan.Holds(Final));
  plan.MarkStageRan(6);
  plan.MarkRan(5);  // a run that leaves its target alone
  EXPECT_FALSE(plan.Holds(Final));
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
