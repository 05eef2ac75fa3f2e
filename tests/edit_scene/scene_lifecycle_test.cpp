// Preload and clean-up, settings, the frame update before a picture, debug mode.
#include <string>

#include "edit_scene/frame_rate_overlay.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

using Lifecycle = SceneTest;

// The fixture alone does not launch the engine, so both messages arrive too early: the picture is
// not loaded and the log names the ignored message.
TEST_F(Lifecycle, MessagesBeforeTheLaunchAreDropped) {
  Send("SetEditSourceTexture", "0,0,0," + WritePicture("p.png", Gradient(8, 8)));
  Send("InitializeStep", std::nullopt);
  EXPECT_EQ(controller_->source().CurrentTexture(), nullptr);
  EXPECT_TRUE(log_.contains("EditSceneMessageController.SetEditSourceTexture ignored: the edit engine is not launched"));
}

TEST_F(Lifecycle, PreloadPreparesTheSession) {
  Launch();
  EXPECT_TRUE(controller_->componentHost().HasLoader());
  EXPECT_TRUE(controller_->gestures().brushOriginalSizeDict());
  EXPECT_EQ(controller_->gestures().recognizerCount(), 3u);
  EXPECT_EQ(controller_->faces().faceMaskMaterialCount(), 6u);
  // The screen size is still zero here, because it is only taken over once a picture has been
  // fitted to the view.
  EXPECT_EQ(controller_->canvas().ScreenSize(), vesk::Vector2(0, 0));
  EXPECT_TRUE(log_.contains("From Tavo :编辑预加载 [GestureRecognizer],[EditComponentLoader],[BasicBrush]"));
}

// A failed fit does not settle the screen size, so each frame sees it as changed and tries again:
// three frames give three pairs of log lines. The host hears nothing of it.
TEST_F(Lifecycle, WithoutAPictureEveryFrameFailsTheViewportFit) {
  Launch();
  log_.clear();
  Frames(3);
  EXPECT_EQ(log_.count("From Tavo :检测到ScreenSize发生变化,开始更新画布及视口"), 3u);
  EXPECT_EQ(log_.count("From Tavo :图片大小为 0/0 ，视口校正失败"), 3u);
  EXPECT_TRUE(HostCalls().empty());
}

TEST_F(Lifecycle, ACleanUpLeavesNothingAndASecondOneChangesNothing) {
  // Pooled temporary targets count as live objects, so the pool is emptied before the baseline is
  // taken and again before the final comparison. Otherwise targets left over from other work would
  // upset the numbers.
  vesk::RenderTexture::ReleaseUnusedTemporaries();
  const vesk::GraphicsLiveCounts empty = vesk::GraphicsLiveObjects();
  Launch();
  SetSource(Gradient(48, 32));
  Send("InitializeStep", std::nullopt);
  // The magnifier and final render messages create their textures, so the clean-up has something
  // of each kind to release.
  Send("RequestMagnifierTexture", "181,121,181,121");
  Send("RequestFinalRenderedTexture", "1");
  ASSERT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);

  controller_->CleanUp();
  Frames(1);
  // Takes a snapshot by value, with pointers reduced to null checks, so that the states after the
  // first and second clean-up can be compared as a whole.
  auto state = [this] {
    return std::make_tuple(controller_->source().CurrentTexture() == nullptr, controller_->finalOutput().finalRenderedTextureTemp() == nullptr,
                           controller_->magnifier().magnifierRenderTexture() == nullptr, controller_->history().steps() == nullptr,
                           controller_->componentHost().active() == nullptr, controller_->CurrentEditMode(),
                           controller_->canvas().ScreenSize(), controller_->canvas().currentCanvasScale(), controller_->canvas().CanvasMaxScale(),
                           controller_->sceneObjects().MainRenderCamera->enabled(), controller_->sceneObjects().MagnifierRenderCamera->enabled(),
                           !controller_->componentHost().HasLoader(),
                           controller_->sceneObjects().EditModeComponentContainer->children().size());
  };
  const auto once = state();
  // In order: five things gone, no edit mode, the screen size and both canvas scales back at their
  // defaults, both cameras off, no loader and an empty component container.
  EXPECT_EQ(once, std::make_tuple(true, true, true, true, true, VeskEditComponentMode::None, vesk::Vector2(0, 0), 1.0f,
                                  1.0f, false, false, true, size_t{0}));
  EXPECT_EQ(ComponentScript::Get().alive, 0);
  controller_->CleanUp();
  EXPECT_EQ(state(), once);
  // Only the scene's own objects remain: the build's materials, quads and overlay.
  vesk::RenderTexture::ReleaseUnusedTemporaries();
  EXPECT_EQ(vesk::GraphicsLiveObjects().renderTextures, empty.renderTextures);
  EXPECT_TRUE(log_.contains("From Tavo :释放currentTex"));
}

TEST_F(Lifecycle, ARelaunchStartsFromScratch) {
  Launch();
  SetSource(Gradient(48, 32));
  root_->SetActive(false);  // EditEngineExit
  Frames(2);
  EXPECT_NE(controller_->source().CurrentTexture(), nullptr) << "the exit keeps everything until the next launch";
  Launch();
  // It is the new launch that drops the old picture, not the exit. The host log is not cleared in
  // between, so the count of 2 below is one prepared component for each picture.
  EXPECT_EQ(controller_->source().CurrentTexture(), nullptr);
  SetSource(Gradient(20, 30));
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 2u);
}

TEST_F(Lifecycle, ThePerformanceLevelIsStoredAndNamed) {
  Launch();
  struct Case {
    std::string argument;
    int stored;
    const char* name;
  };
  // The number is stored as it comes, even outside the known levels, while the logged name falls
  // back to Low for whatever is neither 0 nor 1: 7 is stored as 7 and named Low.
  const Case cases[] = {{"0", 0, "High"}, {"1", 1, "Normal"}, {"2", 2, "Low"}, {"7", 7, "Low"}, {"-1", -1, "Low"}};
  for (const Case& c : cases) {
    log_.clear();
    Send("SetDevicePerformanceLevel", c.argument);
    EXPECT_EQ(static_cast<int>(controller_->CurrentDevicePerformanceLevel()), c.stored);
    EXPECT_TRUE(log_.contains(std::string("From Tavo :设置设备性能等级: ") + c.name)) << c.argument;
  }
  log_.clear();
  Send("SetDevicePerformanceLevel", "");
  // The last case left -1 in place, so finding it again shows that an empty argument stores
  // nothing.
  EXPECT_EQ(static_cast<int>(controller_->CurrentDevicePerformanceLevel()), -1) << "guarded";
  EXPECT_FALSE(log_.contains("设置设备性能等级"));
}

TEST_F(Lifecycle, DebugModeSwitchesLoggingAndTheFrameRateReadout) {
  Launch();
  FrameRateOverlay* overlay = controller_->sceneObjects().frameRateOverlay;
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->enabled());
  Send("SetDebugMode", "1");
  EXPECT_TRUE(VeskLogger::LogEnabled);
  EXPECT_TRUE(overlay->quad()->activeSelf());
  // The readout needs some time to pass before it shows a rate, hence a run of frames instead of a
  // single one.
  Frames(40);  // two thirds of a second at 60 frames a second
  EXPECT_EQ(overlay->text(), "60.0 FPS");
  Send("SetDebugMode", "0");
  EXPECT_FALSE(VeskLogger::LogEnabled);
  EXPECT_FALSE(overlay->quad()->activeSelf());
  log_.clear();
  // This message serves as a probe: it writes a log line when logging is on, so the missing line
  // shows that logging is off.
  Send("SetDevicePerformanceLevel", "1");
  EXPECT_FALSE(log_.contains("设置设备性能等级")) << "nothing is logged while debug mode is off";
  Send("SetDebugMode", "");
  EXPECT_FALSE(VeskLogger::LogEnabled) << "guarded";
  Send("SetDebugMode", "1");
  EXPECT_TRUE(VeskLogger::LogEnabled);
}

TEST_F(Lifecycle, TheReadoutShowsInTheScreensTopLeftCorner) {
  Launch();
  SetSource(Gradient(48, 32));
  // The canvas around the picture is white; the readout is white digits on a dark plate.
  auto corner = [this](bool review) {
    const vesk::Image view = vesk::test::ReadTexture(screen_->nativeTextureId(), kScreenW, kScreenH);
    if (review) vesk::test::WriteForReview("frame-rate-readout", view);
    int dark = 0, white = 0;
    for (int y = kScreenH - 60; y < kScreenH; ++y) {
      for (int x = 0; x < 200; ++x) {
        dark += view.pixel(x, y)[0] < 160;
        white += view.pixel(x, y)[0] > 250;
      }
    }
    return std::make_pair(dark, white);
  };
  // Before debug mode the corner shows only white canvas, so a single dark pixel would already be
  // a failure.
  EXPECT_EQ(corner(false).first, 0);
  Send("SetDebugMode", "1");
  Frames(40);
  const auto [dark, white] = corner(true);
  EXPECT_GT(dark, 2000) << "the plate, drawn by the on-screen camera";
  EXPECT_GT(white, 200) << "and digits on it";
  Send("SetDebugMode", "0");
  // The screen keeps its last picture until a frame is drawn, so one frame must run before the
  // plate is gone.
  Frame();
  EXPECT_EQ(corner(false).first, 0);
}

TEST_F(Lifecycle, TheReadoutDrawsItsDigits) {
  // Nine character cells of four columns plus one margin column make 37, and five glyph rows with
  // a margin row above and below make 7.
  vesk::Texture2D texture(4 * 9 + 1, 7);
  FrameRateOverlay::DrawText("1", texture);
  // "1": the glyph's middle column is lit in every row, its right column only at the foot.
  auto lit = [&](int x, int row) { return texture.GetPixel(1 + x, 5 - row).r > 0.9f; };
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(lit(1, row)) << row;
  EXPECT_TRUE(lit(2, 4));
  EXPECT_FALSE(lit(2, 0));
  // Column 5 is the middle column of the second cell, where a second digit 1 would be lit.
  EXPECT_FALSE(lit(5, 2)) << "nothing beyond the text";
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
