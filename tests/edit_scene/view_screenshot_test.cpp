// The on-screen view of the whole edit scene, read back from the screen target the way
// the host sees it: the picture where the canvas says, the canvas colour around it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

struct Rgb {
  uint8_t r, g, b;
};
const Rgb kRed{230, 30, 30}, kGreen{30, 200, 60}, kBlue{40, 60, 220}, kYellow{240, 220, 20};
const Rgb kCanvasGrey{0x38, 0x38, 0x38};

// A 4:3 picture in four quadrants, top left red, top right green, bottom left blue, bottom
// right yellow (rows stored bottom first).
vesk::Image Quadrants(int width, int height) {
  vesk::Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool top = y >= height / 2, right = x >= width / 2;
      const Rgb c = top ? (right ? kGreen : kRed) : (right ? kYellow : kBlue);
      uint8_t* p = image.pixel(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  return image;
}

class ScreenView : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    screen_.Create();
    vesk::Graphics::SetScreenSize(kScreenW, kScreenH);
    vesk::Graphics::SetScreenTarget(&screen_);
    runtime_->SetRenderHook([this] { vesk::Camera::RenderAll(runtime_->scene()); });
    Launch();
    SetSource(Quadrants(400, 300));
    Send("SetEditCanvasInfo", "10,0.85,383838");
    Frames(2);
  }
  void TearDown() override {
    vesk::Graphics::SetScreenTarget(nullptr);
    SceneTest::TearDown();
  }

  vesk::Image Shot(const std::string& name) {
    Frame();
    vesk::Image shot = vesk::test::ReadTexture(screen_.nativeTextureId(), kScreenW, kScreenH);
    vesk::test::WriteForReview(name, shot);
    return shot;
  }

  // Where each screen point should show what, given the canvas rectangle on screen.
  void ExpectCanvas(const vesk::Image& shot, float left, float bottom, float width, float height) {
    int wrong = 0;
    for (int y = 4; y < kScreenH; y += 24) {
      for (int x = 4; x < kScreenW; x += 24) {
        const float u = (x + 0.5f - left) / width, v = (y + 0.5f - bottom) / height;
        const bool inside = u > 0.01f && u < 0.99f && v > 0.01f && v < 0.99f;
        const bool outside = u < -0.01f || u > 1.01f || v < -0.01f || v > 1.01f;
        const bool nearSeam = std::abs(u - 0.5f) < 0.01f || std::abs(v - 0.5f) < 0.01f;
        if (!(inside && !nearSeam) && !outside) continue;
        const Rgb want = outside ? kCanvasGrey : (v >= 0.5f ? (u >= 0.5f ? kGreen : kRed) : (u >= 0.5f ? kYellow : kBlue));
        const uint8_t* p = shot.pixel(x, y);
        const auto off = [](uint8_t a, uint8_t b) { return a > b ? a - b : b - a; };
        if (off(p[0], want.r) > 3 || off(p[1], want.g) > 3 || off(p[2], want.b) > 3) {
          if (++wrong <= 5) {
            ADD_FAILURE() << "pixel (" << x << "," << y << ") is (" << int(p[0]) << "," << int(p[1]) << ","
                          << int(p[2]) << "), expected (" << int(want.r) << "," << int(want.g) << ","
                          << int(want.b) << ")" << (outside ? " around the canvas" : " on the canvas");
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  vesk::RenderTexture screen_{kScreenW, kScreenH};
};

TEST_F(ScreenView, AtScaleOneThePictureFillsTheWidthBetweenBandsOfCanvasColour) {
  ASSERT_TRUE(controller_->sceneObjects().MainRenderCamera->enabled());
  EXPECT_EQ(controller_->canvas().OriginalCanvasSize(), (vesk::Vector2{1080, 810}));
  ExpectCanvas(Shot("view_screen_scale1"), 0, 960 - 405, 1080, 810);
}

TEST_F(ScreenView, ZoomedTheCanvasOverflowsTheScreenAroundItsFocus) {
  // Twice the size about a point a quarter across and three quarters up: the canvas moves
  // right by 270, and the pan limit keeps it centred vertically (it is shorter than the
  // screen even at scale 2).
  Send("CanvasAnimationTo", "0.25,0.75,2,0,0,0,0");
  Frames(2);
  ASSERT_FLOAT_EQ(controller_->canvas().currentCanvasScale(), 2);
  ASSERT_EQ(controller_->canvas().currentCanvasOffset(), (vesk::Vector2{270, 0}));
  ExpectCanvas(Shot("view_screen_zoomed"), 540 + 270 - 1080, 960 - 810, 2160, 1620);
}

TEST_F(ScreenView, AViewportAnimationReportsEachFrameItShows) {
  host_.ClearLog();
  Send("ViewPortAnimationTo", "300,400,0.25,14");
  std::vector<std::string> reports;
  for (int i = 0; i < 30; ++i) {
    const size_t before = CountHostCalls("onCanvasTransformChanged");
    Frame();
    EXPECT_LE(CountHostCalls("onCanvasTransformChanged"), before + 1) << "frame " << i;
  }
  reports = HostCallsOf("onCanvasTransformChanged");
  // The start frame and 15 steps of 1/60 s.
  ASSERT_EQ(reports.size(), 16u);
  EXPECT_EQ(reports.back(),
            "HostEditCallback.onCanvasTransformChanged(1080f, 1920f, 1080f, 1440f, 1080f, 1440f, 0f, 0f, 1f)");
  // The last frame shows the 3:4 fit.
  ExpectCanvas(Shot("view_screen_portrait_fit"), 0, 960 - 720, 1080, 1440);
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
