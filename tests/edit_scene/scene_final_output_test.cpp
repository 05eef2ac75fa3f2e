// Final output: rendered, adopted as the working image, reported at about screen size;
// and the original preview.
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

// Each test starts from a launched scene without a source picture. SetSource brings one in as a
// PNG path, SourceOfSize as a texture id.
class FinalOutput : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
  }
  // A working image of any size, from a host texture (no file to encode).
  void SourceOfSize(int width, int height) {
    // Only the texture's id travels, as text in the message, so the fixture has to keep the
    // texture itself alive while the scene may read it.
    hostTexture_ = std::make_unique<vesk::RenderTexture>(width, height);
    hostTexture_->Create();
    Send("SetEditSourceTexture",
         std::to_string(hostTexture_->nativeTextureId()) + "," + std::to_string(width) + "," + std::to_string(height));
    Frames(4);
    // Loading the source makes host calls of its own; both records are emptied so that a test
    // counts what its own request causes.
    host_.ClearLog();
    log_.clear();
  }
  std::unique_ptr<vesk::RenderTexture> hostTexture_;
};

// The limit is 1.5 x 1080 x 1920 = 3 110 400 pixels. 3000 x 4000 lies above it and shrinks to 1080
// wide and 4000 x 1080 / 3000 = 1440 high. 1200 x 1600 = 1 920 000 lies below it and keeps its
// size, though wider than the screen.
TEST_F(FinalOutput, LargePicturesAreReportedAtAboutScreenSize) {
  struct Case {
    int width, height;
    std::string reported;  // width, height
    const char* logged;
  };
  const Case cases[] = {
      // 12 000 000 pixels, more than 1.5 x 1080 x 1920.
      {3000, 4000, "1080, 1440", "From Tavo :FinalTexture-MakeScreenSizeTexture"},
      {1200, 1600, "1200, 1600", "From Tavo :FinalTexture-UseRawTexture"},
      // Wider than the screen: fitted to its width, the height rounded up.
      {4000, 1000, "1080, 270", "From Tavo :FinalTexture-MakeScreenSizeTexture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SourceOfSize(c.width, c.height);
    Send("RequestFinalRenderedTexture", "0");
    const auto reports = HostCallsOf("onEditCurrentTextureUpdate");
    ASSERT_EQ(reports.size(), 1u);
    // The match runs from the separator before the width to the bracket after the height, so a
    // longer number ending in the same digits cannot pass.
    EXPECT_NE(reports[0].find(", " + c.reported + ")"), std::string::npos) << reports[0];
    EXPECT_TRUE(log_.contains(c.logged));
    EXPECT_EQ(controller_->finalOutput().finalRenderedTextureTemp(), nullptr) << "released after the report";
    EXPECT_FALSE(controller_->finalOutput().holdsScreenSizeCopy());
  }
}

TEST_F(FinalOutput, RecordingSavesTheHistoryPictureBeforeTheReport) {
  SourceOfSize(64, 48);
  Send("InitializeStep", std::nullopt);
  host_.ClearLog();
  Send("RequestFinalRenderedTexture", "1");
  const std::vector<std::string> calls = HostCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[0].find("onEditImagedSavedSuccess(\""), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find("StepFile_1.png\", true)"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("onEditCurrentTextureUpdate("), std::string::npos);
  EXPECT_EQ(calls[2], "render event 10005");
  // Any other value than 1 does not record.
  host_.ClearLog();
  // Each Send runs its own frame, so four requests give four reports; posted into one frame they
  // would give one.
  for (const char* value : {"0", "", "2", "1 "}) Send("RequestFinalRenderedTexture", value);
  EXPECT_EQ(CountHostCalls("onEditImagedSavedSuccess"), 0u);
  EXPECT_EQ(CountHostCalls("onEditCurrentTextureUpdate"), 4u);
}

TEST_F(FinalOutput, WithoutAComponentTheWorkingImageIsReportedUnchanged) {
  SetSource(Gradient(30, 20));
  controller_->SetCurrentEditMode(VeskEditComponentMode::None);
  const vesk::Image before = WorkingImage();
  // The host reads the picture while it is being told about it.
  vesk::Image reported;
  // The read has to happen inside the call, because the picture is released once it has been
  // reported. The arguments are the texture id, the width and the height.
  host_.onCall = [&](const vesk::RecordingHostChannel::Entry& call) {
    if (call.methodName != "onEditCurrentTextureUpdate") return;
    reported = vesk::test::ReadTexture(static_cast<uint32_t>(std::get<int32_t>(call.args.at(0))),
                                       std::get<int32_t>(call.args.at(1)), std::get<int32_t>(call.args.at(2)));
  };
  Send("RequestFinalRenderedTexture", "0");
  // The callback refers to locals of this test, while host_ lives on into TearDown, so it is
  // unhooked before they go.
  host_.onCall = nullptr;
  EXPECT_TRUE(vesk::test::ImagesNear("reported-copy", reported, before, 0, 0));
  EXPECT_TRUE(vesk::test::ImagesNear("working-unchanged", WorkingImage(), before, 0, 0));
  EXPECT_EQ(controller_->finalOutput().finalRenderedTextureTemp(), nullptr) << "released once reported";
}

TEST_F(FinalOutput, TheComponentsPictureBecomesTheWorkingImage) {
  SetSource(Gradient(30, 20));
  // Answering true makes the scene take the destination as the result. The one red pixel is
  // stretched over all 30 x 20, so any pixel left from the gradient would show.
  ComponentScript::Get().finalRender = [](vesk::Texture*, vesk::RenderTexture* dest) {
    vesk::Texture2D red(1, 1);
    const uint8_t rgba[4] = {255, 0, 0, 255};
    red.LoadRawTextureData(rgba);
    red.Apply();
    vesk::Graphics::Blit(&red, dest);
    return true;
  };
  Send("RequestFinalRenderedTexture", "0");
  EXPECT_TRUE(vesk::test::ImagesNear("adopted", WorkingImage(), vesk::test::SolidImage(30, 20, 255, 0, 0), 0, 0));
}

TEST_F(FinalOutput, ASecondRequestInTheSameFrameReplacesTheFirst) {
  SourceOfSize(64, 48);
  const auto before = vesk::GraphicsLiveObjects();
  // Post only queues, so both requests run in the single Frame below; Send would give each its own
  // frame.
  Post("RequestFinalRenderedTexture", "0");
  Post("RequestFinalRenderedTexture", "0");
  Frame();
  EXPECT_EQ(CountHostCalls("onEditCurrentTextureUpdate"), 1u) << "only the picture still held is reported";
  Frames(2);
  EXPECT_EQ(vesk::GraphicsLiveObjects().renderTextures, before.renderTextures) << "neither picture is left behind";
}

TEST_F(FinalOutput, ASaveWithoutAnIdPhotoComponentIsAnsweredAsFailed) {
  // The host waits for this answer; no component that saves is loaded yet.
  Send("RequestFinalTexture", "0#out/id.png#mopi,0.5###1,FFFFFF,FFFFFF##0");
  Send("RequestFinalTexture", "1#out/now.png");
  // The path to answer with follows the first # sign. This message has none, which is why three
  // requests give two answers and two log lines.
  Send("RequestFinalTexture", "no path at all");
  EXPECT_EQ(HostCallsOf("onEditImagedSavedSuccess"),
            (std::vector<std::string>{"HostEditCallback.onEditImagedSavedSuccess(\"out/id.png\", false)",
                                      "HostEditCallback.onEditImagedSavedSuccess(\"out/now.png\", false)"}));
  EXPECT_EQ(log_.count("no ID-photo component is loaded"), 2u);
}

TEST_F(FinalOutput, WithoutAWorkingImageNothingIsReported) {
  Send("RequestFinalRenderedTexture", "1");
  Frames(2);
  // The value 1 also asks for a history record, so an empty list shows that neither the save nor
  // the report was made.
  EXPECT_TRUE(HostCalls().empty());
  EXPECT_TRUE(log_.contains("RequestFinalRenderedTexture: there is no working image"));
}

TEST_F(FinalOutput, TheOriginalPreviewSwapsTheQuadsAndRefitsTheCanvas) {
  SetSource(Gradient(40, 20));
  auto* background = controller_->sceneObjects().backgroundController;
  ASSERT_TRUE(background->EffectTextureBG->activeSelf());
  Send("ShowOriginalTexture", "1");
  EXPECT_TRUE(background->OriginalTextureBG->activeSelf());
  EXPECT_FALSE(background->EffectTextureBG->activeSelf());
  Send("ShowOriginalTexture", "0");
  Frames(2);
  EXPECT_TRUE(background->EffectTextureBG->activeSelf());
  EXPECT_FALSE(background->OriginalTextureBG->activeSelf());
  EXPECT_EQ(controller_->canvas().OriginalTextureSize(), vesk::Vector2(40, 20));
  EXPECT_EQ(controller_->canvas().currentCanvasScale(), 1);
  // An empty argument means 0.
  Send("ShowOriginalTexture", "");
  EXPECT_TRUE(background->EffectTextureBG->activeSelf());
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
