// The main edit history: recorded final renders as PNG files, main undo and redo.
#include <filesystem>
#include <string>
#include <vector>

#include "edit_scene/edit_scene_message_controller.h"
#include "history/step_manager_basic.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/app_folders.h"
#include "platform/io/image_file.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

using vesk::Image;

// Fills a render target with one colour through a 1 x 1 picture.
void Fill(vesk::RenderTexture* target, uint8_t r, uint8_t g, uint8_t b) {
  // The blit stretches the single texel over the whole target, so the same call serves a target of
  // any size.
  vesk::Texture2D pixel(1, 1);
  const uint8_t rgba[4] = {r, g, b, 255};
  pixel.LoadRawTextureData(rgba);
  pixel.Apply();
  vesk::Graphics::Blit(&pixel, target);
}

class MainHistory : public SceneTest {
 protected:
  // The order matters: the picture is set before InitializeStep, so that the first history entry
  // has a 40 x 30 image to describe, and the host log is cleared last so that a test counts only
  // its own calls.
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
    SetSource(Gradient(40, 30));
    // The component paints the final picture in the colour of the next render.
    ComponentScript::Get().finalRender = [this](vesk::Texture*, vesk::RenderTexture* dest) {
      // Red tells the renders apart: 40 for the first, 80 for the second, 120 for the third. The
      // cast to a byte wraps from the seventh on (280 becomes 24), so a test with more renders
      // needs a smaller step.
      Fill(dest, static_cast<uint8_t>(40 * renders_), 100, 200);
      return true;
    };
    Send("InitializeStep", std::nullopt);
    host_.ClearLog();
  }

  // One recorded final render, its frame included.
  void Record() {
    // Raised before the message, because the paint function reads the counter while the render
    // runs; the first picture is therefore 40 and not 0.
    ++renders_;
    Send("RequestFinalRenderedTexture", "1");
  }
  // Returns a copy, so a list taken earlier does not follow later records or undo steps.
  std::vector<EditMainStepInfo> Entries() { return controller_->history().entries(); }
  int32_t Index() { return controller_->history().steps()->CurrentStepIndex(); }
  // One pixel is enough, since a recorded render has a single colour throughout.
  uint8_t WorkingRed() { return WorkingImage().pixel(0, 0)[0]; }
  std::string File(int n) { return controller_->history().historyFolder() + "StepFile_" + std::to_string(n) + ".png"; }

  int renders_ = 0;
};

TEST_F(MainHistory, RecordedRendersBecomeNumberedPictureFiles) {
  for (int i = 0; i < 3; ++i) Record();
  const auto entries = Entries();
  // InitializeStep has already made entry 0, which has no file, so three records give four entries
  // and the index, counted from zero, ends at 3.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(Index(), 3);
  EXPECT_EQ(entries[0].path, "");
  const std::string folder = vesk::AppFolders::PersistentDataPath() + "/editMain_history/";
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(entries[n].path, folder + "StepFile_" + std::to_string(n) + ".png");
    EXPECT_EQ(entries[n].Channel, static_cast<int32_t>(VeskEditComponentMode::IDPhoto));
    EXPECT_EQ(entries[n].width, 40);
    EXPECT_EQ(entries[n].height, 30);
    // The file holds that render's picture.
    std::optional<Image> file = vesk::ImageFile::Read(entries[n].path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width, 40);
    EXPECT_EQ(file->pixel(5, 5)[0], 40 * n);
  }
  EXPECT_EQ(HostCallsOf("onEditImagedSavedSuccess").back(),
            "HostEditCallback.onEditImagedSavedSuccess(\"" + File(3) + "\", true)");
}

// Two records give entries 0, 1 and 2 with red values of none, 40 and 80. The index stops at both
// ends instead of wrapping, and a step beyond either end leaves it unchanged.
TEST_F(MainHistory, UndoAndRedoLoadTheEntriesPictures) {
  Record();
  Record();
  ASSERT_EQ(WorkingRed(), 80);
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(WorkingRed(), 40);
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(WorkingRed(), 40) << "the first entry has no file: the picture stays";
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(Index(), 0) << "nothing before the first entry";
  Send("MainMoveNext", std::nullopt);
  Send("MainMoveNext", std::nullopt);
  EXPECT_EQ(Index(), 2);
  EXPECT_EQ(WorkingRed(), 80);
  Send("MainMoveNext", std::nullopt);
  EXPECT_EQ(Index(), 2);
}

// After three records one undo moves the index to 2. The next record drops entry 3 and takes its
// place, so the count stays at 4, but its file is number 4: numbers run on and are not derived
// from the index.
TEST_F(MainHistory, ANewRecordAfterUndoReplacesTheLaterEntriesWithAFreshNumber) {
  for (int i = 0; i < 3; ++i) Record();
  Send("MainMovePrevious", std::nullopt);
  Record();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].path, File(4));
  EXPECT_EQ(Index(), 3);
  Send("MainMoveNext", std::nullopt);
  EXPECT_EQ(Index(), 3);
}

TEST_F(MainHistory, AnEntryOfAnotherSizeResizesTheWorkingImageAndRefitsTheView) {
  // The component's final picture is larger than the working image.
  ComponentScript::Get().finalRender = [](vesk::Texture*, vesk::RenderTexture* dest) {
    // The target must have its new 80 x 20 size before Fill draws, so it is released, resized and
    // created again first.
    dest->Release();
    dest->SetSize(80, 20);
    dest->Create();
    Fill(dest, 10, 20, 30);
    return true;
  };
  Record();
  EXPECT_EQ(controller_->source().CurrentTexture()->width(), 80);
  EXPECT_EQ(Entries()[1].width, 80);
  // Entry 0 has no picture file but does keep its size, so the undo still brings the working image
  // back from 80 x 20 to 40 x 30. The 4080 at the end of the logged line is the two widths, 40 and
  // 80, written without a separator.
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(controller_->source().CurrentTexture()->width(), 40);
  EXPECT_EQ(controller_->source().CurrentTexture()->height(), 30);
  EXPECT_EQ(controller_->canvas().OriginalTextureSize(), vesk::Vector2(40, 30));
  EXPECT_TRUE(log_.contains("From Tavo :恢复编辑主历史记录宽高不一致：4080"));
}

TEST_F(MainHistory, TheStateAndListingFollowTheIndex) {
  Record();
  Record();
  // Recording reports the new state (previous possible, no next), at the same frame as the file.
  EXPECT_EQ(CountHostCalls("onEditImagedSavedSuccess"), 2u);
  // The listing covers the entries before the current index, joined by a bar. At index 2 these are
  // entry 0, whose path is empty, and entry 1 with its file; at index 1 only entry 0 is left, and
  // at index 0 the text is empty.
  EXPECT_EQ(controller_->history().MainStepDetail(), "1,|1," + File(1));
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(controller_->history().MainStepDetail(), "1,");
  Send("MainMovePrevious", std::nullopt);
  EXPECT_EQ(controller_->history().MainStepDetail(), "");
  Send("RequestMainStepDetailInfo", std::nullopt);
  EXPECT_EQ(CountHostCalls("reportTavoStepManagerState"), 0u) << "nothing about the main history reaches the host";
}

TEST_F(MainHistory, AFailedWriteIsReportedAndTheEntryStays) {
  // With the folder gone the picture cannot be written. The host gets the path with false, and the
  // new entry still joins entry 0 in the list.
  std::filesystem::remove_all(controller_->history().historyFolder());
  Record();
  EXPECT_EQ(HostCallsOf("onEditImagedSavedSuccess"),
            std::vector<std::string>{"HostEditCallback.onEditImagedSavedSuccess(\"" + File(1) + "\", false)"});
  EXPECT_EQ(Entries().size(), 2u);
  // Going back to it finds no file and keeps the picture.
  Send("MainMovePrevious", std::nullopt);
  // Read at entry 0, so that the redo to entry 1, whose file was never written, can be shown to
  // leave the same colour.
  const uint8_t red = WorkingRed();
  Send("MainMoveNext", std::nullopt);
  EXPECT_EQ(WorkingRed(), red);
}

TEST_F(MainHistory, WithoutAHistoryNothingMovesOrIsRecorded) {
  controller_->CleanUp();
  EXPECT_FALSE(std::filesystem::exists(vesk::AppFolders::PersistentDataPath() + "/editMain_history/"))
      << "the clean-up deletes the history's files";
  // This launch is not followed by InitializeStep, so there is no step list for the messages below
  // to work on.
  Launch();
  SetSource(Gradient(40, 30));
  host_.ClearLog();
  Send("MainMovePrevious", std::nullopt);
  Send("MainMoveNext", std::nullopt);
  Send("RequestFinalRenderedTexture", "1");
  EXPECT_EQ(CountHostCalls("onEditImagedSavedSuccess"), 0u);
  EXPECT_EQ(CountHostCalls("onEditCurrentTextureUpdate"), 1u) << "the render itself is still reported";
  EXPECT_EQ(controller_->history().MainStepDetail(), "");
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
