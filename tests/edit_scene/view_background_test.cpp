/*
 * Draws the canvas background into a small off-screen target and checks the colours pixel by
 * pixel. The fixture builds a background controller and a camera in a scene of its own. A test
 * hands over a picture and perhaps an effect material, places the canvas through the same
 * transform calculation the scene uses, then renders and reads the target back. The picture has to
 * be set and the canvas placed before a render can show it. Pictures and materials belong to the
 * tests, and the controller only refers to them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edit_scene/canvas_math.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/renderer.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "support/gl_test_context.h"

namespace VeskEditEngine {
namespace {

using vesk::Color;
using vesk::Color32;
using vesk::Vector2;

constexpr int kScreenW = 64, kScreenH = 96;
// Becomes 64 as a byte, since 0.25 times 255 plus a half is 64.25, cut down to 64.
const Color kGrey{0.25f, 0.25f, 0.25f, 1};

// A 4 x 2 picture: red on the left half, blue on the right, sampled without blending so
// that every screen pixel shows one of them.
std::unique_ptr<vesk::Texture2D> LeftRightPicture(Color left, Color right) {
  auto picture = std::make_unique<vesk::Texture2D>(4, 2);
  for (int y = 0; y < 2; ++y) {
    // Both rows are alike, so these pictures show a shift or a swap of left and right but not a
    // vertical flip.
    for (int x = 0; x < 4; ++x) picture->SetPixel(x, y, x < 2 ? left : right);
  }
  picture->Apply();
  picture->SetFilterMode(vesk::FilterMode::Point);
  return picture;
}

Color32 At(const vesk::Image& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

Color32 Bytes(Color c) {
  // Adds a half before the cast, which cuts off the fraction, so the value is rounded to the
  // nearest byte. The components must lie between 0 and 1.
  auto b = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void ExpectColor(const vesk::Image& image, int x, int y, Color expected) {
  const Color32 got = At(image, x, y), want = Bytes(expected);
  // Allows a difference of two steps in each channel, so a wanted 64 accepts 62 to 66. Alpha is
  // left out of the comparison.
  const auto near = [](uint8_t a, uint8_t b) { return a > b ? a - b <= 2 : b - a <= 2; };
  EXPECT_TRUE(near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b))
      << "pixel (" << x << "," << y << ") is (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
      << "), expected (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

// The quads as the scene controller sets them up: parent scaled to the screen at depth 499,
// an on-screen-style camera at the origin rendering into a screen-sized target.
class BackgroundQuads : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    root_ = &vesk::SceneObject::Create(scene_, "EditEngine");
    background_ = &EditSceneBackgroundController::Create(*root_);
    // The parent's scale makes the quads as large as the screen, in units that equal pixels.
    background_->sceneObject().localScale = {kScreenW, kScreenH, 1};
    background_->sceneObject().localPosition = {0, 0, 499};
    background_->BackgroundColor = kGrey;

    vesk::SceneObject& cameraObject = vesk::SceneObject::Create(*root_, "MainRenderCamera");
    camera_ = &cameraObject.AddComponent<vesk::Camera>();
    // An orthographic size is half the visible height, so 48 units show all 96 rows and one unit
    // covers one pixel. The canvas sizes and offsets in the tests can therefore be read as pixels.
    camera_->orthographicSize = kScreenH * 0.5f;
    camera_->aspect = float(kScreenW) / kScreenH;
    // Green shows wherever no quad is drawn. It differs from grey and from the picture colours, so
    // a gap is noticed, and the clean-up test looks for it once the quads have collapsed.
    camera_->backgroundColor = Color{0, 1, 0, 1};  // never expected on screen
    camera_->cullingMask = 1u << EditSceneBackgroundController::kCanvasLayer;
    // The camera draws into the fixture's own target, which Render then reads back.
    camera_->SetTargetTexture(&screen_);
    scene_.Start();
  }

  // Places a canvas of `canvasSize` at `canvasOffset` the way UpdateCanvasTranform does.
  void Place(Vector2 canvasSize, Vector2 canvasOffset, bool updateEffect = true) {
    const auto transform = Message::CanvasMath::CalculateCanvasTextureTransform(
        canvasSize, canvasOffset, {float(kScreenW), float(kScreenH)});
    // A failed assertion leaves only this helper, not the test that called it, so the render
    // checks after it would still run with the previous transform.
    ASSERT_TRUE(transform);
    background_->UpdateBackgroundTextureTransform(transform->offset, transform->tiling, updateEffect, true);
  }

  vesk::Image Render() {
    camera_->Render();
    return vesk::test::ReadTexture(screen_.nativeTextureId(), kScreenW, kScreenH);
  }

  vesk::Scene scene_;
  // The three pointers refer to objects created under scene_ and are valid only as long as it
  // lives.
  vesk::SceneObject* root_ = nullptr;
  EditSceneBackgroundController* background_ = nullptr;
  vesk::Camera* camera_ = nullptr;
  vesk::RenderTexture screen_{kScreenW, kScreenH};
};

TEST_F(BackgroundQuads, ShowsTheCanvasWhereItsTransformPutsItAndTheColourAround) {
  auto picture = LeftRightPicture({1, 0, 0, 1}, {0, 0, 1, 1});
  // No effect material is given, so the original picture's quad is the one on show.
  background_->UpdateBackgroundTexture(nullptr, picture.get());

  struct Case {
    const char* what;
    Vector2 size, offset;
  };
  // Canvas rectangles in whole pixels so that sample points sit clearly inside or outside.
  const Case cases[] = {
      {"fitted", {64, 32}, {0, 0}},
      {"zoomed_about_the_centre", {128, 64}, {0, 0}},
      {"zoomed_and_panned", {128, 64}, {32, -16}},
      {"shrunk_and_off_centre", {32, 16}, {-16, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(c.size, c.offset);
    const vesk::Image shot = Render();
    vesk::test::WriteForReview(std::string("view_background_") + c.what, shot);
    // The canvas is centred on the screen centre plus its offset. For the panned case left is 32 +
    // 32 - 64 = 0 and bottom is 48 - 16 - 32 = 0, so it covers x from 0 to 128 and y from 0 to 64.
    // Only its red half is on screen, with grey above it.
    const float left = kScreenW * 0.5f + c.offset.x - c.size.x * 0.5f;
    const float bottom = kScreenH * 0.5f + c.offset.y - c.size.y * 0.5f;
    for (int y = 1; y < kScreenH; y += 4) {
      for (int x = 1; x < kScreenW; x += 4) {
        const float u = (x + 0.5f - left) / c.size.x, v = (y + 0.5f - bottom) / c.size.y;
        // Samples within two hundredths of the canvas edge or of the line between the two colours
        // are checked against neither colour, because rounding could put them on either side.
        if (u > 0.02f && u < 0.98f && v > 0.02f && v < 0.98f && (u < 0.48f || u > 0.52f)) {
          ExpectColor(shot, x, y, u < 0.5f ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
        } else if (u < -0.02f || u > 1.02f || v < -0.02f || v > 1.02f) {
          ExpectColor(shot, x, y, kGrey);
        }
      }
    }
  }
}

TEST_F(BackgroundQuads, EffectQuadLaysTheComponentOutputOverTheBackgroundColour) {
  auto picture = LeftRightPicture({1, 0, 0, 1}, {0, 0, 1, 1});
  // The component's output: opaque white on the left, fully transparent on the right.
  auto output = LeftRightPicture({1, 1, 1, 1}, {1, 1, 1, 0});
  vesk::Material effect(vesk::Shader::Find(EditSceneBackgroundController::kEffectTextureShader));
  effect.SetMainTexture(output.get());

  background_->UpdateBackgroundTexture(&effect, picture.get());
  // The original quad is switched off so that the effect quad alone decides the pixels.
  background_->ShowOriginalTexture(false);
  Place({64, 32}, {0, 0});
  vesk::Image shot = Render();
  // The 64 x 32 canvas covers rows 32 to 63, so row 48 runs through its middle: x 16 lies in the
  // opaque half and x 48 in the transparent one.
  ExpectColor(shot, 16, 48, {1, 1, 1, 1});
  ExpectColor(shot, 48, 48, kGrey);  // transparent output shows the canvas colour
  ExpectColor(shot, 32, 5, kGrey);   // below the canvas
  // The controller passes its background colour on to the effect material, whose shader needs it
  // to fill the transparent parts.
  EXPECT_EQ(effect.GetColor("_BackgroundColor"), kGrey);

  // A component that placed the canvas itself gets the identity; the original quad still
  // follows the canvas.
  Place({128, 64}, {0, 0}, /*updateEffect=*/false);
  EXPECT_EQ(effect.mainTextureScale(), (Vector2{1, 1}));
  EXPECT_EQ(effect.mainTextureOffset(), (Vector2{0, 0}));
  EXPECT_NE(background_->currentOrigTextureMaterial.get()->mainTextureScale(), (Vector2{1, 1}));

  background_->ShowOriginalTexture(true);
  shot = Render();
  // The canvas is now 128 x 64 with its left edge at -32, so x 16 lies at 48.5 / 128, about 0.38
  // of its width, and still in the red half.
  ExpectColor(shot, 16, 48, {1, 0, 0, 1});
}

TEST_F(BackgroundQuads, ColourChangesShowWithoutAnotherTransform) {
  auto picture = LeftRightPicture({1, 0, 0, 1}, {0, 0, 1, 1});
  background_->UpdateBackgroundTexture(nullptr, picture.get());
  Place({64, 32}, {0, 0});
  // Set after the canvas was placed and with no second Place, so the new colour has to reach the
  // material by itself. Row 5 is below the canvas.
  background_->SetBackgroundColor({1, 1, 0, 1});
  ExpectColor(Render(), 32, 5, {1, 1, 0, 1});
}

TEST_F(BackgroundQuads, CleanupForgetsTheEffectAndCollapsesTheQuads) {
  auto picture = LeftRightPicture({1, 0, 0, 1}, {0, 0, 1, 1});
  auto effect = std::make_unique<vesk::Material>(
      vesk::Shader::Find(EditSceneBackgroundController::kEffectTextureShader));
  background_->UpdateBackgroundTexture(effect.get(), picture.get());
  background_->ShowOriginalTexture(false);
  Place({128, 64}, {8, 8});

  // Called while the effect material still exists. The controller drops its reference here, which
  // is what allows the test to destroy the material further down.
  background_->Cleanup();
  EXPECT_EQ(background_->currentEffectMaterial.get(), nullptr);
  EXPECT_NE(background_->currentOrigTextureMaterial.get(), nullptr);  // the original's stays
  EXPECT_TRUE(background_->OriginalTextureBG->activeSelf());
  EXPECT_FALSE(background_->EffectTextureBG->activeSelf());
  // The zoom and pan from Place are reset too, so the next picture does not inherit them.
  EXPECT_EQ(background_->textureOffset, (Vector2{0, 0}));
  EXPECT_EQ(background_->textureScale, (Vector2{1, 1}));
  EXPECT_EQ(background_->sceneObject().localScale, (vesk::Vector3{0, 0, 0}));
  // Collapsed quads draw nothing: the camera's clear colour fills the target.
  ExpectColor(Render(), 32, 48, {0, 1, 0, 1});

  // The component may now destroy its material; a later picture still shows.
  effect.reset();
  // The clean-up left the scale at zero, so the screen size and depth must be set again before a
  // new picture can be seen.
  background_->sceneObject().localScale = {kScreenW, kScreenH, 1};
  background_->sceneObject().localPosition = {0, 0, 499};
  background_->UpdateBackgroundTexture(nullptr, picture.get());
  Place({64, 32}, {0, 0});
  ExpectColor(Render(), 16, 48, {1, 0, 0, 1});
}

TEST_F(BackgroundQuads, AReplacedPictureIsLetGoOf) {
  auto first = LeftRightPicture({1, 0, 0, 1}, {1, 0, 0, 1});
  auto second = LeftRightPicture({0, 0, 1, 1}, {0, 0, 1, 1});
  background_->UpdateBackgroundTexture(nullptr, first.get());
  background_->UpdateBackgroundTexture(nullptr, second.get());
  Place({64, 32}, {0, 0});
  // The original quad keeps its material and only the texture in it changes. Once the second
  // picture is set nothing refers to the first, so destroying it does not affect the next render.
  EXPECT_EQ(background_->currentOrigTextureMaterial.get()->mainTexture(), second.get());
  first.reset();  // owned elsewhere: the quad never destroys it
  ExpectColor(Render(), 16, 48, {0, 0, 1, 1});
}

}  // namespace
}  // namespace VeskEditEngine
