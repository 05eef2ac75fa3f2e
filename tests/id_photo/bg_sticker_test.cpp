// Stickers: loading, placement (position, rotation, scale), their own transparency, the
// sticker mask, hiding and showing again, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bg_fixtures.h"
#include "id_photo/id_photo_sticker.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "support/log_capture.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using test::ReadBack;
using vesk::Image;
using vesk::RenderTexture;
using vesk::Vector2;
using vesk::test::LogCapture;
using vesk::test::WriteForReview;

constexpr int kWidth = 120, kHeight = 160;
constexpr float kFar = 1000, kHalfFar = kFar / 2;
constexpr uint8_t kGrey = 100;

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
};

// Pixels where the sticker mask's coverage is above one half.
Box CoveredBox(const Image& mask) {
  Box b;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.pixel(x, y)[3] <= 127) continue;
      b.minX = std::min(b.minX, x);
      b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y);
      b.maxY = std::max(b.maxY, y);
    }
  }
  return b;
}

// Left half red, right half green: shows where the sticker's right side went.
Image TwoColourSticker(int width, int height, uint8_t alpha = 255) {
  Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      const bool right = x >= width / 2;
      p[0] = right ? 0 : 255;
      p[1] = right ? 255 : 0;
      p[2] = 0;
      p[3] = alpha;
    }
  }
  return image;
}

// The off-screen camera of the ID-photo component: the picture in pixels, centred.
class BgStickerTest : public test::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    vesk::Camera& camera = vesk::SceneObject::Create(scene, "Camera").AddComponent<vesk::Camera>();
    camera.orthographicSize = kHeight / 2.0f;
    camera.farClipPlane = kFar;
    camera.SetTargetTexture(&cameraTarget);
    this->camera = &camera;
    picture = test::Upload(vesk::test::SolidImage(kWidth, kHeight, kGrey, kGrey, kGrey));
    sticker.Prepare({float(kWidth), float(kHeight)}, kHalfFar);
  }

  // Records phase 2's sticker step after refilling TempTexture with the picture, and runs it.
  void Render() {
    vesk::CommandBuffer commands("IDPhoto");
    commands.Blit(picture.get(), &temp);
    sticker.Repaint(commands, &temp, &output);
    camera->AddCommandBuffer(vesk::CameraEvent::AfterEverything, &commands);
    camera->Render();
    camera->RemoveAllCommandBuffers();
    shown = ReadBack(output);
    mask = ReadBack(temp);
  }

  vesk::Scene scene;
  vesk::Camera* camera = nullptr;
  RenderTexture cameraTarget{kWidth, kHeight}, temp{kWidth, kHeight}, output{kWidth, kHeight};
  std::unique_ptr<vesk::Texture2D> picture;
  IDPhotoSticker sticker;
  Image shown, mask;
};

TEST_F(BgStickerTest, PlacementMovesTurnsAndScalesTheSticker) {
  sticker.SetSticker(WritePng("badge.png", TwoColourSticker(40, 20)));
  EXPECT_EQ(sticker.stickerRealSize, (Vector2{120, 60}));  // as wide as the picture
  struct Case {
    const char* name;
    Vector2 position;
    float angle, scale;
    Box box;  // expected covered pixels, inclusive
    bool greenOnTop;
  };
  for (const Case& c : {
           Case{"centre, scale 1", {0.5f, 0.5f}, 0, 1, {0, 50, 119, 109}, false},
           Case{"centre, half size", {0.5f, 0.5f}, 0, 0.5f, {30, 65, 89, 94}, false},
           Case{"corner: centre on the picture's bottom-left", {0, 0}, 0, 0.5f, {0, 0, 29, 14}, false},
           Case{"turned a quarter counter-clockwise", {0.25f, 0.75f}, 90, 0.5f, {15, 90, 44, 149}, true},
       }) {
    SCOPED_TRACE(c.name);
    sticker.UpdateStickerTransformation(c.position, c.angle, c.scale);
    Render();
    const Box b = CoveredBox(mask);
    EXPECT_NEAR(b.minX, c.box.minX, 1);
    EXPECT_NEAR(b.minY, c.box.minY, 1);
    EXPECT_NEAR(b.maxX, c.box.maxX, 1);
    EXPECT_NEAR(b.maxY, c.box.maxY, 1);
    // The picture shows the sticker where the mask says, and is untouched elsewhere.
    const int cx = (c.box.minX + c.box.maxX) / 2;
    const int top = c.box.maxY - 3, right = c.box.maxX - 3;
    const uint8_t* probe = c.greenOnTop ? shown.pixel(cx, top) : shown.pixel(right, (c.box.minY + c.box.maxY) / 2);
    EXPECT_EQ(probe[1], 255);  // the sticker's right half (green) is on the right, or on top once turned
    EXPECT_EQ(shown.pixel(kWidth - 2, kHeight - 2)[0], kGrey);
    WriteForReview(std::string("bg-sticker-") + std::to_string(int(c.angle)) + "-" +
                       std::to_string(int(c.position.x * 100)) + "-" + std::to_string(int(c.scale * 100)),
                   shown);
  }
}

TEST_F(BgStickerTest, RealSizeFollowsThePictureWidthAndTheStickerAspect) {
  sticker.Prepare({1200, 1600}, kHalfFar);
  sticker.SetSticker(WritePng("wide.png", TwoColourSticker(400, 200)));
  EXPECT_EQ(sticker.stickerRealSize, (Vector2{1200, 600}));
  LogCapture log;
  sticker.UpdateStickerTransformation({0.5f, 0.5f}, 0, 0.5f);
  // The unit quad's corners land 600 x 300 pixels apart, at the drawing depth.
  const vesk::Vector3 low = sticker.matrix.MultiplyPoint({-0.5f, -0.5f, 0});
  const vesk::Vector3 high = sticker.matrix.MultiplyPoint({0.5f, 0.5f, 0});
  EXPECT_FLOAT_EQ(high.x - low.x, 600);
  EXPECT_FLOAT_EQ(high.y - low.y, 300);
  EXPECT_FLOAT_EQ(low.z, kHalfFar);
  EXPECT_TRUE(log.contains("贴纸渲染坐标：0,0,500"));
  EXPECT_TRUE(log.contains("贴纸渲染旋转：0,0,0"));
  EXPECT_TRUE(log.contains("贴纸渲染缩放：600,300,1"));

  log.clear();
  sticker.UpdateStickerTransformation({0, 0}, 90, 1);
  EXPECT_TRUE(log.contains("贴纸渲染坐标：-600,-800,500"));
  EXPECT_TRUE(log.contains("贴纸渲染旋转：0,0,0.70710"));
}

TEST_F(BgStickerTest, TheStickersOwnAlphaBlendsAndBecomesTheMask) {
  Image half = TwoColourSticker(40, 20, 128);
  for (int y = 0; y < 20; ++y) half.pixel(0, y)[3] = 0;  // a fully transparent column
  sticker.SetSticker(WritePng("half.png", half));
  sticker.UpdateStickerTransformation({0.5f, 0.5f}, 0, 1);  // 3 picture pixels per sticker pixel
  Render();
  const uint8_t* inside = shown.pixel(20, 80);  // red half
  EXPECT_NEAR(inside[0], 255 * 128 / 255.0 + kGrey * 127 / 255.0, 2);
  EXPECT_NEAR(inside[1], kGrey * 127 / 255.0, 2);
  EXPECT_EQ(shown.pixel(20, 80)[3], 255);  // the picture stays opaque
  EXPECT_NEAR(mask.pixel(20, 80)[3], 128, 1);
  EXPECT_NEAR(mask.pixel(20, 80)[0], 128, 2);  // colour times coverage
  // The transparent column leaves the picture and the mask empty.
  EXPECT_EQ(shown.pixel(0, 80)[0], kGrey);
  EXPECT_EQ(mask.pixel(0, 80)[3], 0);
  // Outside the sticker the mask is transparent black.
  EXPECT_EQ(std::vector<uint8_t>(mask.pixel(60, 10), mask.pixel(60, 10) + 4), std::vector<uint8_t>(4, 0));
}

TEST_F(BgStickerTest, HiddenStickersDrawNothingAndShowAgainWhereTheyWere) {
  const std::string path = WritePng("badge.png", TwoColourSticker(40, 20));
  sticker.SetSticker(path);
  sticker.UpdateStickerTransformation({0.3f, 0.6f}, 30, 0.4f);
  const vesk::Matrix4x4 placed = sticker.matrix;
  Render();
  const Image visible = shown;

  struct Case {
    const char* name;
    std::function<void()> hide;
  };
  for (const Case& c :
       {Case{"cancel", [&] { sticker.CancelSticker(); }}, Case{"empty path", [&] { sticker.SetSticker(""); }}}) {
    SCOPED_TRACE(c.name);
    c.hide();
    EXPECT_EQ(sticker.alphaMode(), 0);
    LogCapture log;
    Render();
    EXPECT_TRUE(log.contains("贴纸渲染Mode:0"));
    EXPECT_TRUE(vesk::test::ImagesNear("bg-sticker-hidden", shown,
                                       vesk::test::SolidImage(kWidth, kHeight, kGrey, kGrey, kGrey), 0, 0));
    EXPECT_EQ(CoveredBox(mask).maxX, -1);

    sticker.SetSticker(path);
    EXPECT_EQ(sticker.alphaMode(), 1);
    EXPECT_EQ(sticker.matrix, placed);
    Render();
    EXPECT_TRUE(vesk::test::ImagesNear("bg-sticker-shown-again", shown, visible, 0, 0));
  }
}

TEST_F(BgStickerTest, TheSameFileNameElsewhereIsNotLoadedAgain) {
  ASSERT_TRUE(vesk::FileSystem::CreateDirectories(Path("a")) && vesk::FileSystem::CreateDirectories(Path("b")));
  sticker.SetSticker(WritePng("a/s.png", TwoColourSticker(40, 20)));
  vesk::Image green = vesk::test::SolidImage(30, 30, 0, 255, 0);
  sticker.SetSticker(WritePng("b/s.png", green));
  EXPECT_EQ(sticker.stickerID, "s.png");
  EXPECT_EQ(sticker.stickerTex->width(), 40);
  EXPECT_EQ(ReadBack(*sticker.stickerTex).pixel(0, 0)[0], 255);  // still the first image

  // Another name with another size: loaded, and the image target takes its size.
  sticker.SetSticker(WritePng("b/t.png", green));
  EXPECT_EQ(sticker.stickerID, "t.png");
  EXPECT_EQ(sticker.stickerTex->width(), 30);
  EXPECT_EQ(sticker.stickerRealSize, (Vector2{120, 120}));
  EXPECT_EQ(ReadBack(*sticker.stickerTex).pixel(0, 0)[1], 255);
}

TEST_F(BgStickerTest, AFileThatDoesNotLoadHidesTheStickerAndLogs) {
  sticker.SetSticker(WritePng("s.png", TwoColourSticker(40, 20)));
  const std::vector<std::string> bad = {Path("missing.png"), WriteBytes("junk.png", {1, 2, 3, 4, 5})};
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    LogCapture log;
    sticker.SetSticker(path);
    EXPECT_EQ(sticker.alphaMode(), 0);
    EXPECT_TRUE(log.contains("[错误❌]   贴纸加载错误，渲染效果为透明，请检查贴纸路径：" + path));
    EXPECT_EQ(sticker.stickerID, "s.png");  // the previous sticker is still the current one
  }
  sticker.SetSticker(Path("s.png"));
  EXPECT_EQ(sticker.alphaMode(), 1);
}

TEST_F(BgStickerTest, WithoutAnImageNothingIsDrawnAndCleanupReleasesIt) {
  Render();
  EXPECT_EQ(sticker.alphaMode(), 0);
  EXPECT_EQ(CoveredBox(mask).maxX, -1);

  const std::string path = WritePng("s.png", TwoColourSticker(40, 20));
  sticker.SetSticker(path);
  sticker.Cleanup();
  EXPECT_EQ(sticker.stickerTex, nullptr);
  Render();
  EXPECT_EQ(CoveredBox(mask).maxX, -1);
  // The image is gone, so the same path loads it again.
  sticker.SetSticker(path);
  ASSERT_NE(sticker.stickerTex, nullptr);
  sticker.UpdateStickerTransformation({0.5f, 0.5f}, 0, 1);
  Render();
  EXPECT_GT(CoveredBox(mask).maxX, 100);
}

}  // namespace
}  // namespace VeskEditEngine::IDPhoto
