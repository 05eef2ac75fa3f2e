/*
 * Checks the magnifier, a camera that renders into its own small target, through the controller
 * calls that size, move and switch it off. A size request sets up target and camera at once, while
 * its report to the host waits for the next frame. Focus points and touches both end up as the
 * camera's local position, measured from the screen centre. The early tests read camera state and
 * the recorded host log, so they clear the log before counting. The last two compare rendered
 * pixels of the magnifier with the same point on the screen target.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "view_harness.h"

namespace VeskEditEngine::Message::test {
namespace {

using Entry = vesk::RecordingHostChannel::Entry;

class Magnifier : public ViewHarness {
 protected:
  void SetUp() override {
    ViewHarness::SetUp();
    Fit({4000, 3000});  // canvas (1080, 810)
  }
  vesk::Camera& camera() { return *controller_->sceneObjects().MagnifierRenderCamera; }
  vesk::Vector3 position() { return camera().sceneObject().localPosition; }
};

TEST_F(Magnifier, ARequestMakesTheTargetAndReportsItAfterTheFrame) {
  // The first pair of fields sizes the texture. The camera's orthographic size is half the third
  // field, here 181 / 2 = 90.5.
  controller_->RequestMagnifierTexture("181,121,181,121");
  vesk::RenderTexture* target = controller_->magnifier().magnifierRenderTexture();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->width(), 181);
  EXPECT_EQ(target->height(), 121);
  EXPECT_TRUE(target->IsCreated());
  EXPECT_EQ(camera().targetTexture(), target);
  EXPECT_TRUE(camera().enabled());
  EXPECT_NEAR(camera().aspect, 1.496f, 1e-3f);
  EXPECT_FLOAT_EQ(camera().orthographicSize, 90.5f);
  EXPECT_EQ(controller_->magnifier().magnifierTextureSize(), (Vector2{181, 121}));
  EXPECT_EQ(controller_->magnifier().magnifierCameraOrigOrthographicSize(), (Vector2{181, 121}));
  // Still empty because the report is deferred. Sending it inside the request would fail here.
  EXPECT_TRUE(host_.log().empty());
  Frame();
  const auto id = static_cast<int32_t>(target->nativeTextureId());
  EXPECT_EQ(host_.log(), (std::vector<Entry>{Entry::Call("HostEditCallback", "reportMagnifierTexture", {id, 181, 121}),
                                             Entry::Event(10002)}));

  // A new size resizes the same target and reports again.
  host_.ClearLog();
  // The two pairs differ on purpose: the width must come from 256, and the orthographic size from
  // 64 / 2 = 32.
  controller_->RequestMagnifierTexture("256,128,64,32");
  EXPECT_EQ(controller_->magnifier().magnifierRenderTexture(), target);
  EXPECT_EQ(target->width(), 256);
  EXPECT_FLOAT_EQ(camera().orthographicSize, 32);
  EXPECT_FLOAT_EQ(camera().aspect, 2);
  Frame();
  ASSERT_EQ(Calls("reportMagnifierTexture").size(), 1u);
  EXPECT_EQ(Calls("reportMagnifierTexture")[0].args,
            (std::vector<vesk::HostValue>{static_cast<int32_t>(target->nativeTextureId()), 256, 128}));
}

TEST_F(Magnifier, SwitchingOffKeepsTheTarget) {
  // Fewer than four fields, or values that do not add up to more than 0 (an empty field
  // reads as not-a-number).
  for (const char* argument : {"", "0,0,0,0", "181,121,181", "-10,-10,5,5", "181,121,181,"}) {
    SCOPED_TRACE(std::string("argument '") + argument + "'");
    // Each pass switches the magnifier on again, so the disabled camera below is the work of this
    // argument and not of the pass before.
    controller_->RequestMagnifierTexture("181,121,181,121");
    Frame();
    host_.ClearLog();
    controller_->RequestMagnifierTexture(argument);
    EXPECT_FALSE(camera().enabled());
    ASSERT_NE(controller_->magnifier().magnifierRenderTexture(), nullptr);
    EXPECT_EQ(controller_->magnifier().magnifierRenderTexture()->width(), 181);
    Frame();
    EXPECT_TRUE(host_.log().empty());
  }
}

TEST_F(Magnifier, BadSizesChangeNothing) {
  controller_->RequestMagnifierTexture("181,121,181,121");
  Frame();
  // The numeric rows add up to more than 0 (-5 + 10 + 20 + 20 = 45), so they must be refused as
  // sizes and not taken as a switch-off. That is why the camera has to stay enabled. 1e39 is
  // beyond the range of a float.
  const char* arguments[] = {"-5,10,20,20", "100000,100000,1,1", "181,121,0,121", "181,121,181,-1",
                             "181,121,1e39,121", "x,121,181,121"};
  for (const char* argument : arguments) {
    SCOPED_TRACE(std::string("argument '") + argument + "'");
    host_.ClearLog();
    Send([&] { controller_->RequestMagnifierTexture(argument); });
    // A report would come out in the next frame, so the empty log proves something only after one
    // has run.
    Frame();
    EXPECT_EQ(controller_->magnifier().magnifierRenderTexture()->width(), 181);
    EXPECT_EQ(controller_->magnifier().magnifierRenderTexture()->height(), 121);
    EXPECT_FLOAT_EQ(camera().orthographicSize, 90.5f);
    EXPECT_TRUE(camera().enabled());
    EXPECT_TRUE(host_.log().empty());
  }
}

TEST_F(Magnifier, FocusPointsAreCanvasPointsAsTheScreenShowsThem) {
  controller_->RequestMagnifierTexture("181,121,181,121");
  Frame();
  struct Case {
    const char* argument;
    float scale;
    Vector2 offset;
    vesk::Vector3 expected;
  };
  // Expected x is (clamped point - 0.5) * canvas width * scale + offset, and y likewise with the
  // height. For 0.75 at scale 2 and offset 100 that is 0.25 * 2160 + 100 = 640. For y 0.75 with
  // offset -100 it is 0.25 * 1620 - 100 = 305.
  const Case cases[] = {
      {"0.5,0.5", 1, {0, 0}, {0, 0, 0}},
      {"2,-1", 1, {0, 0}, {540, -405, 0}},  // clamped to the canvas corner
      {"", 1, {0, 0}, {-540, -405, 0}},     // no point: the canvas origin
      {"0.25,0.75", 1, {0, 0}, {-270, 202.5f, 0}},
      // Zoomed and panned: the same canvas point is where the screen now shows it.
      {"0.75,0.5", 2, {100, 0}, {640, 0, 0}},
      {"0.25,0.75", 2, {0, -100}, {-540, 305, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("argument '") + c.argument + "'");
    // Zoom also clears the host log, so the single report counted below belongs to this focus
    // point.
    Zoom(c.scale, c.offset);
    controller_->UpdateMagnifierRenderCameraFocusPoint(c.argument);
    EXPECT_NEAR(position().x, c.expected.x, 1e-3f);
    EXPECT_NEAR(position().y, c.expected.y, 1e-3f);
    EXPECT_EQ(position().z, 0);
    // The camera has already moved, but its report waits for the frame.
    EXPECT_TRUE(Calls("reportMagnifierRenderer").empty());
    Frame();
    EXPECT_EQ(Calls("reportMagnifierRenderer").size(), 1u);
  }

  vesk::test::LogCapture log;
  controller_->UpdateMagnifierRenderCameraFocusPoint("2,-1");
  EXPECT_TRUE(log.contains("相机初始位置:2,-1"));
  // The point is clamped to (1, 0) and then taken from the canvas centre, giving (0.5, -0.5).
  // Scale 2 from the last case is still set and does not enter this value.
  EXPECT_TRUE(log.contains("相机显示位置:0.5,-0.5"));
}

TEST_F(Magnifier, ACleanUpDropsTheReportsStillDue) {
  // The target is destroyed by the clean-up: the host must not be sent back to it.
  controller_->RequestMagnifierTexture("181,121,181,121");
  Frame();
  host_.ClearLog();
  // No frame runs between these calls and the clean-up, so a texture report and a render report
  // are both still waiting when it comes.
  controller_->RequestMagnifierTexture("64,64,64,64");
  controller_->UpdateMagnifierRenderCameraFocusPoint("0.2,0.2");
  controller_->CleanUp();
  Frame();
  EXPECT_TRUE(Calls("reportMagnifierTexture").empty());
  EXPECT_TRUE(Calls("reportMagnifierRenderer").empty());
}

TEST_F(Magnifier, NothingMovesWhileItIsOff) {
  // No target has been requested yet. Send lets the malformed points throw without ending the
  // test.
  for (const char* argument : {"0.2,0.2", "x,1", "NaN,0"}) {
    Send([&] { controller_->UpdateMagnifierRenderCameraFocusPoint(argument); });
  }
  controller_->RequestMagnifierTexture("181,121,181,121");
  controller_->RequestMagnifierTexture("0,0,0,0");
  Frame();
  host_.ClearLog();
  controller_->UpdateMagnifierRenderCameraFocusPoint("0.2,0.2");
  Touch(0, 0, {100, 100});
  Frame();
  Touch(0, 3, {100, 100});
  Frame();
  EXPECT_EQ(position(), (vesk::Vector3{0, 0, 0}));
  EXPECT_TRUE(Calls("reportMagnifierRenderer").empty());
}

TEST_F(Magnifier, ATouchMovesItOverTheTouchedPoint) {
  FakeComponent component;
  // The fake answers true to each touch position, so the touch counts as taken by the component.
  component.consumeTouches = true;
  Install(component);
  controller_->RequestMagnifierTexture("181,121,181,121");
  Frame();
  host_.ClearLog();
  Touch(0, 0, {300, 1500});
  Frame();
  // Position is the touch minus the screen centre (540, 960), here (-240, 540). The canvas size
  // plays no part.
  EXPECT_EQ(position(), (vesk::Vector3{300 - 540, 1500 - 960, 0}));
  Touch(0, 1, {320, 1400});
  Frame();
  EXPECT_EQ(position(), (vesk::Vector3{320 - 540, 1400 - 960, 0}));
  Touch(0, 3, {320, 1400});
  Frame();
  // One report for each of the three touches, including the last, which repeats the position
  // before it.
  EXPECT_EQ(Calls("reportMagnifierRenderer").size(), 3u);
}

// The loupe shows what the screen shows at the point it is sent to, whatever the zoom.
class MagnifierPicture : public Magnifier {
 protected:
  void SetUp() override {
    Magnifier::SetUp();
    // 4 x 4 cells, each its own colour.
    picture_ = std::make_unique<vesk::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) picture_->SetPixel(x, y, {x / 3.f, y / 3.f, 0.5f, 1});
    }
    picture_->Apply();
    // Point filtering keeps each cell one flat colour. Blending between cells would make exact
    // pixel comparison depend on sub-pixel position.
    picture_->SetFilterMode(vesk::FilterMode::Point);
    controller_->sceneObjects().backgroundController->UpdateBackgroundTexture(nullptr, picture_.get());
    controller_->sceneObjects().backgroundController->SetBackgroundColor({1, 1, 1, 1});
    controller_->sceneObjects().MainRenderCamera->SetTargetTexture(&screen_);
    controller_->sceneObjects().ExtensionRenderCamera->SetEnabled(false);
    // Without this hook the frames would move cameras but leave both targets undrawn by the test.
    runtime_.SetRenderHook([this] { vesk::Camera::RenderAll(runtime_.scene()); });
    // An orthographic size of 8 puts 16 units on 16 pixels, so one magnifier pixel covers one unit
    // of the camera position.
    controller_->RequestMagnifierTexture("16,16,16,16");
    Fit({4000, 3000});
  }

  // Takes the same pixel coordinates as Touch, so a touched point can be looked up directly;
  // fractions are cut off.
  vesk::Color32 ScreenAt(Vector2 p) {
    const vesk::Image shot = vesk::test::ReadTexture(screen_.nativeTextureId(), kScreenW, kScreenH);
    const uint8_t* px = shot.pixel(int(p.x), int(p.y));
    return {px[0], px[1], px[2], px[3]};
  }
  // The centre pixel shows the spot the camera stands over, (8, 8) in a 16 x 16 target.
  vesk::Color32 LoupeCentre() {
    vesk::RenderTexture& t = *controller_->magnifier().magnifierRenderTexture();
    const vesk::Image loupe = vesk::test::ReadTexture(t.nativeTextureId(), t.width(), t.height());
    const uint8_t* px = loupe.pixel(t.width() / 2, t.height() / 2);
    return {px[0], px[1], px[2], px[3]};
  }

  std::unique_ptr<vesk::Texture2D> picture_;
  vesk::RenderTexture screen_{kScreenW, kScreenH};
};

TEST_F(MagnifierPicture, TouchedPointsShowInTheLoupe) {
  FakeComponent component;
  component.consumeTouches = true;
  Install(component);
  // Touch (200, 1300) appears at two scales because it falls on different cells: (0, 3) at scale 1
  // and (1, 2) at scale 2. A magnifier that ignored the zoom would show the wrong colour.
  const struct {
    float scale;
    Vector2 offset, touch;
  } cases[] = {
      {1, {0, 0}, {200, 1300}},     {1, {0, 0}, {900, 700}},     {2, {0, 0}, {200, 1300}},
      {2, {300, -200}, {1000, 400}}, {3, {-500, 100}, {700, 300}},
      {1, {0, 0}, {60, 1800}},  // off the canvas: the background colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " touch " + std::to_string(int(c.touch.x)) + "," +
                 std::to_string(int(c.touch.y)));
    Zoom(c.scale, c.offset);
    Touch(0, 0, c.touch);
    Frame();  // moves the camera
    Frame();  // renders there
    EXPECT_EQ(LoupeCentre(), ScreenAt(c.touch));
    Touch(0, 3, c.touch);
    Frame();
  }
}

TEST_F(MagnifierPicture, HostFocusPointsShowTheirCanvasPointInTheLoupe) {
  Zoom(2, {540, 0});
  // Canvas point (0.3, 0.6) lies in cell (1, 2); on this canvas the screen shows it at
  // (648, 1122).
  controller_->UpdateMagnifierRenderCameraFocusPoint("0.3,0.6");
  // One frame is enough here, since the call above moves the camera at once, whereas a queued
  // touch moves it during a frame.
  Frame();
  const vesk::Color32 got = LoupeCentre();
  EXPECT_EQ(got, ScreenAt({648, 1122}));
  // Cell (1, 2) has colour (1/3, 2/3, 0.5), which is about (85, 170, 128) in bytes. Fixed values
  // catch the case where screen and magnifier agree on a wrong picture.
  EXPECT_NEAR(got.r, 85, 2);
  EXPECT_NEAR(got.g, 170, 2);
  EXPECT_NEAR(got.b, 128, 2);
}

}  // namespace
}  // namespace VeskEditEngine::Message::test
