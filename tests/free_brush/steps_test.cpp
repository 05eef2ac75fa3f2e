// Undo and redo of the free-brush component: whole pictures in the cache folder, at most
// 20 steps, written by the worker, never a failed write reported as a step.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

#include "free_brush_fixture.h"

namespace free_brush_test {
namespace {

namespace fs = std::filesystem;
using VeskEditEngine::BasicBrush::BasicBrushMode;
constexpr int W = 160, H = 120;
const std::string kPrefix = "kal_mosaic_cache_brush_cache_";

class Steps : public FreeBrushWorld {
 protected:
  void SetUp() override {
    FreeBrushWorld::SetUp();
    source = GradientPicture(W, H);
    Prepare(source);
    Message([this] { control->SetBrushSize(BasicBrushMode::Brush, 0.08f); });
    SetBrush("brushSourceType=101|brushColor=ffffff|resourceFolderPath=line");
  }
  // A short line at height `y`.
  void StrokeAt(float y) { Stroke(Line({20, y}, {140, y}, 12)); }
  void Undo() { Message([this] { control->MovePrevious(); }); }
  void Redo() { Message([this] { control->MoveNext(); }); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(control->stepFolder())) names.insert(entry.path().filename());
    return names;
  }
  vesk::Image source;
};

TEST_F(Steps, UndoGivesBackEarlierPicturesExactlyAndANewStrokeDropsTheRedoSteps) {
  EXPECT_FALSE(control->CanMovePrevious()) << "nothing to undo right after Prepare";
  StrokeAt(20);
  const vesk::Image first = Final();
  StrokeAt(60);
  StrokeAt(100);
  EXPECT_EQ(Files(), (std::set<std::string>{kPrefix + "0", kPrefix + "1", kPrefix + "2"}));

  Undo();
  Undo();
  EXPECT_TRUE(vesk::test::ImagesNear("undo-first", Final(), first, 0, 0));
  EXPECT_TRUE(control->CanMoveNext());
  Redo();
  EXPECT_GT(MaxDiff(Final(), first, [](int, int y) { return y == 60; }), 0) << "redo brings the second stroke back";
  Undo();

  StrokeAt(80);
  EXPECT_FALSE(control->CanMoveNext());
  // File names count on; the dropped steps took their files with them.
  EXPECT_EQ(Files(), (std::set<std::string>{kPrefix + "0", kPrefix + "3"}));
  Undo();
  Undo();
  EXPECT_TRUE(vesk::test::ImagesNear("undo-source", Final(), source, 0, 0)) << "the first step is the source";
  EXPECT_FALSE(control->CanMovePrevious());
}

TEST_F(Steps, KeepsAtMostTwentySteps) {
  for (int i = 0; i < 21; ++i) StrokeAt(5 + 5 * i);
  int undos = 0;
  while (control->CanMovePrevious() && undos < 30) {
    Undo();
    ++undos;
  }
  // 20 records: the marker of the unedited picture has been dropped with the oldest.
  EXPECT_EQ(undos, 19);
  EXPECT_EQ(Files().size(), 20u);
  EXPECT_GT(MaxDiff(Final(), source, [](int, int y) { return y == 10; }), 0) << "the first stroke cannot be undone";
}

TEST_F(Steps, WhileAStepIsBeingSavedUndoWaits) {
  StrokeAt(20);
  // Holds the worker, so the next step's write is still pending when undo comes.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  runtime->worker().Submit([gate] { gate.wait(); });
  const float w = float(W), h = float(H);
  for (int i = 0; i < 6; ++i) {
    const vesk::Vector2 v{(20 + 20 * i) / w, 60 / h};
    Message([this, v, i] { control->OnTouchPositionChanged(v, i == 0 ? 0 : i == 5 ? 3 : 1); });
  }
  Frames(1);  // the step's picture is taken at the end of this frame; its write lands later
  ASSERT_TRUE(control->IsBusy());
  const vesk::Image during = Final();
  control->MovePrevious();
  EXPECT_TRUE(vesk::test::ImagesNear("busy-undo", Final(), during, 0, 0));
  release.set_value();
  WaitForSaves();
  EXPECT_FALSE(control->IsBusy());
  Undo();
  EXPECT_EQ(MaxDiff(Final(), source, [](int, int y) { return y == 60; }), 0);
}

TEST_F(Steps, AFailedWriteAddsNoStepAndAMissingFileIsReported) {
  StrokeAt(20);
  StrokeAt(60);
  // The step of the first stroke loses its file: undo moves, reports and keeps the picture.
  fs::remove(fs::path(control->stepFolder()) / (kPrefix + "0"));
  const vesk::Image before = Final();
  Undo();
  EXPECT_TRUE(log.contains("is missing or unreadable"));
  EXPECT_TRUE(vesk::test::ImagesNear("missing-step", Final(), before, 0, 0));

  // The folder disappears: the next save fails and adds nothing.
  Redo();
  fs::remove_all(control->stepFolder());
  const bool couldUndo = control->CanMovePrevious();
  StrokeAt(100);
  EXPECT_TRUE(log.contains("was not written; no step added"));
  EXPECT_FALSE(control->CanMoveNext());
  EXPECT_EQ(control->CanMovePrevious(), couldUndo);
}

TEST_F(Steps, ACancelledStrokeGoesBackToTheLastStep) {
  StrokeAt(20);
  const vesk::Image kept = Final();
  const float w = float(W), h = float(H);
  for (int i = 0; i < 5; ++i) {
    const vesk::Vector2 v{(20 + 25 * i) / w, 60 / h};
    Message([this, v, i] { control->OnTouchPositionChanged(v, i == 0 ? 0 : 1); });
  }
  ASSERT_GT(MaxDiff(Final(), kept, [](int, int y) { return y == 60; }), 0);
  Message([this, w, h] { control->OnTouchPositionChanged({120 / w, 60 / h}, 4); });
  EXPECT_TRUE(vesk::test::ImagesNear("cancelled", Final(), kept, 0, 0));
}

TEST_F(Steps, BakingAndTheFinalOutputShowWhatThePreviewShowed) {
  SetBrush("brushSourceType=104|resourceFolderPath=mosaic");
  Message([this] { control->SetClassicMosaicGridSize(0.05f); });
  StrokeAt(60);
  const vesk::Image preview = Preview();
  EXPECT_TRUE(vesk::test::ImagesNear("final-vs-preview", Final(), preview, 0, 0));
  // Another brush bakes the mosaic into the effect image: the picture does not change.
  SetBrush("brushSourceType=103|resourceFolderPath=ink");
  EXPECT_TRUE(vesk::test::ImagesNear("baked-vs-preview", Final(), preview, 1, 0.05));
  EXPECT_TRUE(vesk::test::ImagesNear("baked-preview", Preview(), preview, 1, 0.05));
}

TEST_F(Steps, CleanupDeletesTheCacheFolder) {
  StrokeAt(20);
  const std::string folder = control->stepFolder();
  ASSERT_TRUE(fs::exists(folder));
  Message([this] { control->Cleanup(true); });
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(control->effectImage(), nullptr);
  EXPECT_FALSE(control->CanMovePrevious());
}

}  // namespace
}  // namespace free_brush_test
