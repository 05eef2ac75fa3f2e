/*
 * Drives the edit scene's canvas through the controller and checks the resulting sizes, offsets,
 * cameras, quads and messages to the host. Most tests start by fitting a 4000 x 3000 picture to a
 * 1080 x 1920 screen, which gives the 1080 x 810 canvas that the later numbers build on. Viewport
 * animations advance only as frames are run: the first frame shows the start state and the next
 * ones move it. A transform applied directly changes the canvas at once, but its
 * onCanvasTransformChanged report waits for the frame to render, so reports are checked after
 * Frame().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "edit_scene/ease.h"
#include "host_bridge/engine_environment.h"
#include "platform/graphics/material.h"
#include "platform/graphics/shader.h"
#include "view_harness.h"

namespace VeskEditEngine::Message::test {
namespace {

using vesk::Vector4;

// Adds nothing to the harness; the empty subclass gives these tests their own suite name while
// sharing its controller, host and frame helpers.
class CanvasView : public ViewHarness {};

TEST_F(CanvasView, FittingAPictureSetsUpCamerasQuadsAndCanvas) {
  vesk::test::LogCapture log;
  // The fit takes the smaller of the two ratios, here 1080 / 4000 = 0.27 against 1920 / 3000 =
  // 0.64, so the width fills the screen and the height becomes 3000 * 0.27 = 810.
  ASSERT_TRUE(controller_->PrepareCameraViewPort({4000, 3000}, {1080, 1920}));

  EXPECT_EQ(controller_->canvas().ScreenSize(), (Vector2{1080, 1920}));
  EXPECT_EQ(controller_->canvas().OriginalTextureSize(), (Vector2{4000, 3000}));
  EXPECT_EQ(controller_->canvas().OriginalCanvasSize(), (Vector2{1080, 810}));
  EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{1080, 810}));
  // Orthographic size is half the visible height: 1920 / 2 for the camera that shows the screen
  // and 3000 / 2 for the one that covers the picture at its full resolution. At these sizes one
  // world unit is one pixel.
  EXPECT_FLOAT_EQ(controller_->sceneObjects().MainRenderCamera->orthographicSize, 960);
  EXPECT_FLOAT_EQ(controller_->sceneObjects().MainRenderCamera->aspect, 1080.f / 1920);
  EXPECT_FLOAT_EQ(controller_->sceneObjects().ExtensionRenderCamera->orthographicSize, 1500);
  EXPECT_FLOAT_EQ(controller_->sceneObjects().ExtensionRenderCamera->aspect, 4000.f / 3000);
  // With one unit per pixel, a quad scaled to the screen size covers exactly what the main camera
  // sees.
  EXPECT_EQ(controller_->sceneObjects().backgroundController->sceneObject().localScale, (vesk::Vector3{1080, 1920, 1}));
  EXPECT_EQ(controller_->sceneObjects().backgroundController->sceneObject().localPosition, (vesk::Vector3{0, 0, 499}));
  EXPECT_TRUE(log.contains(
      "校正相机视口，orig texture Size:(4000, 3000),screen Size:(1080, 1920), viewport bestfit:(1080, 810)"));

  // A size that cannot be fitted changes nothing.
  EXPECT_FALSE(controller_->PrepareCameraViewPort({0, 3000}, {1080, 1920}));
  // Still the result of the first call, so a refused size must be rejected before any of the
  // canvas sizes are written.
  EXPECT_EQ(controller_->canvas().OriginalCanvasSize(), (Vector2{1080, 810}));
}

TEST_F(CanvasView, ViewPortAnimationReportsEveryFrameAndEndsOnTheFit) {
  Fit({4000, 3000});
  vesk::test::LogCapture log;
  // Fields are target width, target height, seconds and the ease's number. The target has the
  // screen's own proportions, so its fit fills the whole 1080 x 1920.
  controller_->ViewPortAnimationTo("1080,1920,0.3,14");
  EXPECT_TRUE(log.contains("ViewPortAnimationTo,targetTextureSize:(1080, 1920),during:0.3,ease:OutCubic"));
  EXPECT_FALSE(controller_->canvas().isAnimating());  // starts at the next frame

  std::vector<float> heights;
  bool lockedWhileRunning = true;
  // The loop ends at the first frame without a report; 40 is only an upper bound that keeps an
  // animation that never stops from hanging the test.
  for (int i = 0; i < 40; ++i) {
    // Clearing before each frame makes the count below the reports of that single frame.
    host_.ClearLog();
    Frame();
    const auto reports = Calls("onCanvasTransformChanged");
    // The lock is checked only while the animation still runs, because the last step both sends a
    // report and ends the animation.
    if (controller_->canvas().isAnimating()) lockedWhileRunning &= controller_->gestures().isGestureLocked();
    if (reports.empty()) break;
    ASSERT_EQ(reports.size(), 1u) << "frame " << i;
    EXPECT_EQ(Arg(reports[0], 0), 1080);
    EXPECT_EQ(Arg(reports[0], 1), 1920);
    EXPECT_EQ(Arg(reports[0], 2), 1080);  // the new fit
    EXPECT_EQ(Arg(reports[0], 3), 1920);
    // Argument 5 is the height of the canvas as currently shown, whereas argument 3 is the height
    // of the fit it is heading for.
    heights.push_back(Arg(reports[0], 5));
  }
  // 0.3 s at 60 frames a second: the start frame, then 18 steps; OutCubic rises steadily.
  ASSERT_EQ(heights.size(), 19u);
  EXPECT_FLOAT_EQ(heights.front(), 810);
  EXPECT_FLOAT_EQ(heights.back(), 1920);
  // Index 0 is the start frame, so index 5 is five steps in: t = (5 / 60) / 0.3 = 0.278, OutCubic
  // gives about 0.623, and the height is about 810 + 1110 * 0.623 = 1502.
  const float t = float(5 * kFrame / 0.3);
  EXPECT_NEAR(heights[5], 810 + (1920 - 810) * Common::Easing::OutCubic(t), 0.5f);
  for (size_t i = 1; i < heights.size(); ++i) EXPECT_GT(heights[i], heights[i - 1]);
  EXPECT_TRUE(lockedWhileRunning);
  EXPECT_FALSE(controller_->gestures().isGestureLocked());
  EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{1080, 1920}));
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 1);
}

TEST_F(CanvasView, AZeroDurationLandsOnTheFirstLaterFrame) {
  Fit({4000, 3000});
  // A 3000 x 4000 target is again limited by the width: 1080 / 3000 = 0.36, and 4000 * 0.36 =
  // 1440.
  controller_->ViewPortAnimationTo("3000,4000,0,14");
  Frame();  // the animation starts here: same time, the start state
  EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{1080, 810}));
  EXPECT_TRUE(controller_->canvas().isAnimating());
  Frame();
  EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{1080, 1440}));
  EXPECT_FALSE(controller_->canvas().isAnimating());
  EXPECT_FALSE(controller_->gestures().isGestureLocked());
}

TEST_F(CanvasView, ViewportFitReturnsInsideTheLimits) {
  Fit({4000, 3000});
  struct Case {
    const char* what;
    float minScale, maxScale, fromScale;
    Vector2 fromOffset;
    float scale;
    Vector2 offset;
  };
  // In the second row the offset shrinks with the scale, 600 * 2 / 4 = 300. That is below the
  // overhang at scale 2, (2160 - 1080) / 2 = 540, so no clamping changes it.
  const Case cases[] = {
      {"limits include 1: back to the fit", 1, 10, 3, {300, 200}, 1, {0, 0}},
      // Offsets scale by s / scale and stay within the overhang and the pan limit.
      {"limits above 1: the lower one", 2, 10, 4, {600, 0}, 2, {300, 0}},
      {"limits below 1: the upper one", 0.5f, 0.8f, 1, {0, 0}, 0.8f, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetScaleLimits(c.minScale, c.maxScale);
    controller_->UpdateTavoEditCameraViewPort({4000, 3000}, c.fromOffset, c.fromScale, 0, Common::Ease::Linear);
    // Two frames are the least a zero-length animation needs: one to start and one to land.
    Frames(2);
    EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), c.scale);
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, c.offset.x, 1e-3f);
    EXPECT_NEAR(controller_->canvas().currentCanvasOffset().y, c.offset.y, 1e-3f);
  }
}

TEST_F(CanvasView, CanvasAnimationZoomsAboutTheFocusAndUnlocksWhenDone) {
  Fit({4000, 3000});
  // Fields are focus x and y as fractions of the canvas, scale, offset x and y, seconds and ease.
  controller_->CanvasAnimationTo("0.25,0.5,2,0,0,0.2,0");
  // Locked as soon as the message is handled, before any frame has run, so a touch cannot slip in
  // ahead of the first step.
  EXPECT_TRUE(controller_->gestures().isGestureLocked());
  Frames(20);
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2);
  EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{2160, 1620}));
  // The focus a quarter across stays put: the canvas moves right by its scaled distance
  // from the centre, within the pan limit (540 on x, none on y at this height).
  EXPECT_NEAR(controller_->canvas().currentCanvasOffset().x, 270, 1e-3f);
  EXPECT_NEAR(controller_->canvas().currentCanvasOffset().y, 0, 1e-3f);
  EXPECT_FALSE(controller_->gestures().isGestureLocked());

  // The scale field is relative to the current scale: 2 at scale 2 asks for scale 1 * 2 / 2.
  controller_->CanvasAnimationTo("0.5,0.5,2,0,0,0,0");
  Frames(2);
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 1);
}

TEST_F(CanvasView, AppliedTransformsGoToTheComponentAndTheQuadsAndAreReportedAtTheEndOfTheFrame) {
  Fit({4000, 3000});
  FakeComponent component;
  component.handleViewPort = true;
  Install(component);
  // The effect material stands for the component's output on its own quad, so its texture scale
  // shows whether the controller or the component placed that output.
  vesk::Material effect(vesk::Shader::Find(EditSceneBackgroundController::kEffectTextureShader));
  controller_->sceneObjects().backgroundController->UpdateBackgroundTexture(&effect, nullptr);

  controller_->UpdateCanvasTranform({2160, 1620}, {100, -50}, 2, {1080, 1920}, false, true);
  // Applied at once.
  EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{100, -50}));
  ASSERT_EQ(component.viewPorts.size(), 1u);
  const FakeComponent::ViewPort& v = component.viewPorts[0];
  // Tiling is the screen size over the canvas size: 0.5 on x, where the canvas is wider than the
  // screen, and about 1.185 on y, where it is shorter.
  EXPECT_FLOAT_EQ(v.tiling.x, 1080.f / 2160);
  EXPECT_FLOAT_EQ(v.tiling.y, 1920.f / 1620);
  // The first term centres the screen window on the canvas, (2160 - 1080) / 2160 / 2 = 0.25; the
  // second moves it against the canvas offset, 100 / 2160 = 0.046, leaving about 0.204. On y the
  // offset is negative, so its term is added.
  EXPECT_FLOAT_EQ(v.offset.x, (2160.f - 1080) / 2160 * 0.5f - 100.f / 2160);
  EXPECT_FLOAT_EQ(v.offset.y, (1620.f - 1920) / 1620 * 0.5f + 50.f / 1620);
  EXPECT_EQ(v.scale, 2);
  EXPECT_EQ(v.minScale, 1);
  EXPECT_EQ(v.maxScale, 10);
  EXPECT_TRUE(v.excuteFromAnimation);
  // The component placed its output itself; the original quad follows the canvas.
  EXPECT_EQ(effect.mainTextureScale(), (Vector2{1, 1}));
  EXPECT_EQ(controller_->sceneObjects().backgroundController->textureScale, v.tiling);
  // Reported only once the frame has rendered.
  EXPECT_TRUE(Calls("onCanvasTransformChanged").empty());
  Frame();
  const auto reports = Calls("onCanvasTransformChanged");
  ASSERT_EQ(reports.size(), 1u);
  // Argument order is screen size, fitted canvas size, current canvas size, offset and scale, two
  // values for each but the last.
  const std::vector<float> expected{1080, 1920, 1080, 810, 2160, 1620, 100, -50, 2};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Arg(reports[0], i), expected[i]) << "argument " << i;

  // Without a component that places it, the effect quad gets the canvas placement too.
  component.handleViewPort = false;
  controller_->UpdateCanvasTranform({1080, 810}, {0, 0}, 1, {1080, 1920}, false, false);
  // The fitted canvas matches the screen's width, hence 1 on x, and 1920 / 810 = 2.37 on y because
  // it covers less than half the height.
  EXPECT_EQ(effect.mainTextureScale(), (Vector2{1, 1920.f / 810}));
  controller_->sceneObjects().backgroundController->Cleanup();

  // The desktop editor has no host to tell.
  EngineEnvironment::isDesktopEditor = true;
  // Drops the report already checked above. No frame has run since the previous transform, so the
  // flag has to hold back that one as well as the next.
  host_.ClearLog();
  controller_->UpdateCanvasTranform({1080, 810}, {0, 0}, 1, {1080, 1920}, false, false);
  Frame();
  // The flag is static and outlives this test, so it is restored before anything else runs; left
  // on, it would silence the reports that later tests expect.
  EngineEnvironment::isDesktopEditor = false;
  EXPECT_TRUE(Calls("onCanvasTransformChanged").empty());
}

TEST_F(CanvasView, CanvasInfoSetsLimitsAndColours) {
  vesk::test::LogCapture log;
  // The maximum comes first and the minimum second, while the log line prints them as [min,max].
  controller_->SetEditCanvasInfo("10,0.85,383838");
  EXPECT_EQ(controller_->canvas().CanvasMaxScale(), 10);
  EXPECT_FLOAT_EQ(controller_->canvas().CanvasMinScale(), 0.85f);
  const vesk::Color grey{0x38 / 255.f, 0x38 / 255.f, 0x38 / 255.f, 1};
  EXPECT_EQ(controller_->sceneObjects().backgroundController->BackgroundColor, grey);
  EXPECT_EQ(controller_->sceneObjects().MainRenderCamera->backgroundColor, grey);
  // The colour is for what the user sees around the picture; the extension and magnifier cameras
  // keep black.
  EXPECT_EQ(controller_->sceneObjects().ExtensionRenderCamera->backgroundColor, vesk::Color::black());
  EXPECT_EQ(controller_->sceneObjects().MagnifierRenderCamera->backgroundColor, vesk::Color::black());
  EXPECT_TRUE(log.contains("设置编辑画布信息，放大倍率 [0.85,10], 背景色 383838"));
}

// Every canvas message with a bad argument leaves the canvas, its limits, its animation
// and the gestures as they were, and the next good message still works.
TEST_F(CanvasView, BadCanvasMessagesChangeNothing) {
  Fit({4000, 3000});
  // Gives the limits values that a bad message would visibly overwrite.
  controller_->SetEditCanvasInfo("10,0.85,383838");
  const std::function<void(const std::string&)> setInfo = [&](const std::string& a) {
    controller_->SetEditCanvasInfo(a);
  };
  const std::function<void(const std::string&)> viewport = [&](const std::string& a) {
    controller_->ViewPortAnimationTo(a);
  };
  const std::function<void(const std::string&)> animate = [&](const std::string& a) {
    controller_->CanvasAnimationTo(a);
  };
  const std::function<void(const std::string&)> bestFit = [&](const std::string& a) {
    controller_->RequestTavoCanvasBestFitSize(a);
  };
  // Each row pairs one message with arguments it must refuse: missing or empty fields, text, zero
  // or negative sizes, a maximum below the minimum (2 against 5), NaN, and 1e39, which is beyond
  // the range of a float.
  const struct {
    const std::function<void(const std::string&)>* message;
    std::vector<std::string> arguments;
  } cases[] = {
      {&setInfo, {"", "10", "10,0.85", "ten,0.85,383838", "10,0.85,zz", "NaN,1,383838", ",,383838", "-1,0.5,383838",
                  "2,5,383838", "0,0,383838", "1e39,1,383838"}},
      {&viewport, {"", "1080", "1080,1920,0.3", "0,0,0.3,14", "-1080,1920,0.3,14", "1080,NaN,0.3,14",
                   "1080,1920,-1,14", "1080,1920,,14", "1e39,1920,0.3,14", "abc,1920,0.3,14"}},
      {&animate, {"", "0.5,0.5,2", "0.5,0.5,2,0,0,0.3", "0.5,0.5,0,0,0,0.3,14", "0.5,0.5,-2,0,0,0.3,14",
                  "0.5,0.5,,0,0,0.3,14", "0.5,0.5,2,0,0,,14", "x,0.5,2,0,0,0.3,14", "0.5,0.5,2,1e39,0,0.3,14"}},
      {&bestFit, {"", "0,0", "-5,5", "1,x"}},
  };
  for (const auto& c : cases) {
    for (const std::string& argument : c.arguments) {
      SCOPED_TRACE("argument '" + argument + "'");
      host_.ClearLog();
      Send([&] { (*c.message)(argument); });
      // An animation begins on the first frame and moves on the next, so three frames are enough
      // for one started by mistake to show up in the checks below.
      Frames(3);
      EXPECT_EQ(controller_->canvas().currentCanvasSize(), (Vector2{1080, 810}));
      EXPECT_EQ(controller_->canvas().currentCanvasOffset(), (Vector2{0, 0}));
      EXPECT_EQ(controller_->canvas().OriginalCanvasSize(), (Vector2{1080, 810}));
      EXPECT_EQ(controller_->canvas().CanvasMaxScale(), 10);
      EXPECT_FLOAT_EQ(controller_->canvas().CanvasMinScale(), 0.85f);
      EXPECT_FALSE(controller_->canvas().isAnimating());
      EXPECT_FALSE(controller_->gestures().isGestureLocked());
      EXPECT_TRUE(Calls("onCanvasTransformChanged").empty());
    }
  }
  controller_->CanvasAnimationTo("0.5,0.5,2,0,0,0,14");
  Frames(2);
  EXPECT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2);
}

TEST_F(CanvasView, AnEmptyPictureSizeIsRefusedWithItsLogLine) {
  Fit({4000, 3000});
  vesk::test::LogCapture log;
  controller_->UpdateTavoEditCameraViewPort({0, 0}, {0, 0}, 1, 0.3f, Common::Ease::OutCubic);
  // The refusal happens before the animation is set up, so the duration of 0.3 never comes into
  // play and the stored picture size survives.
  EXPECT_TRUE(log.contains("图片大小为 0/0 ，视口校正失败"));
  EXPECT_FALSE(controller_->canvas().isAnimating());
  EXPECT_EQ(controller_->canvas().OriginalTextureSize(), (Vector2{4000, 3000}));
}

TEST_F(CanvasView, ScreenPointsMapToTheShownCanvas) {
  // No canvas yet: every point is off it.
  EXPECT_EQ(controller_->ScreenCoordsPointToNormalizedCanvasCoordsPoint({540, 960}, false), (Vector2{-1, -1}));
  Fit({4000, 3000});
  // The canvas is now 2160 x 1620 with its centre at (540 + 270, 960). Its corners are therefore
  // at 810 - 1080 = -270 and 960 - 810 = 150, and at 1890 and 1770, the last two rows below.
  Zoom(2, {270, 0});
  const struct {
    Vector2 point;
    bool normalized;
    Vector2 expected;
  } cases[] = {
      {{810, 960}, false, {0.5f, 0.5f}},  // the canvas centre sits at the screen centre + offset
      {{0.75f, 0.5f}, true, {0.5f, 0.5f}},
      {{-270, 150}, false, {0, 0}},
      {{1890, 1770}, false, {1, 1}},
  };
  for (const auto& c : cases) {
    const Vector2 p = controller_->ScreenCoordsPointToNormalizedCanvasCoordsPoint(c.point, c.normalized);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
  }
}

}  // namespace
}  // namespace VeskEditEngine::Message::test
