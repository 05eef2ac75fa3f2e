// IDPhotoMain across preparations: nothing it makes outlives Cleanup, even when Prepare
// is called again without one; the recorded list keeps naming live targets when a new
// person mask replaces them; a save still waiting for its frame gets an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_test_fixture.h"
#include "platform/gl/capabilities.h"
#include "platform/gl/objects.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

namespace idphoto_test {
namespace {

vesk::Image Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  vesk::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 2] = b, image.rgba[i + 3] = a;
  }
  return image;
}

struct Live {
  vesk::GraphicsLiveCounts graphics;
  vesk::gl::LiveCounts gl;
};

class IDPhotoLifecycleTest : public ComponentFixture {
 protected:
  // Prepares again on the picture and face the fixture made, without a Cleanup first.
  void PrepareAgain(vesk::Vector2Int canvas = {kPortraitSize, kPortraitSize}) {
    std::vector<vesk::Mesh*> meshPointers;
    for (auto& m : meshes) meshPointers.push_back(m.get());
    main->Prepare(source.get(), camera, canvas, {1080, 1920}, faces, meshPointers, [](vesk::Material*) {});
  }

  // Everything that makes GPU objects of its own: a refined person mask, a sticker, a
  // render of the whole chain and a save. `size` varies the mask and sticker sizes.
  void UseEverything(int size) {
    const std::string mask = OutputPath("mask" + std::to_string(size) + ".png");
    ASSERT_TRUE(vesk::ImageFile::WritePng(mask, Solid(size, size, 255, 255, 255, 255)));
    const std::string sticker = OutputPath("sticker" + std::to_string(size) + ".png");
    ASSERT_TRUE(vesk::ImageFile::WritePng(sticker, Solid(size / 2, size / 3, 255, 0, 0, 200)));
    main->SetBackgroundMaskTexture(mask, size, size, 9);
    main->UpdateStickerTransformation(sticker, {0.5f, 0.5f}, 30, 0.5f);
    main->SetRenderingParams("mopi,0.5|meibai,0.3#0.5|#shoulian,0.2#2,FF0000,0000FF");
    Frames(2);
    main->RequestFinalTexture(OutputPath("final.png") + "#mopi,0.5#####1", false);
    Frames(2);
  }

  static Live Count() {
    vesk::RenderTexture::ReleaseUnusedTemporaries();
    vesk::Graphics::ReleaseCachedResources();
    return {vesk::GraphicsLiveObjects(), vesk::gl::LiveObjects()};
  }
};

TEST_F(IDPhotoLifecycleTest, RepeatedPreparationsLeaveNothingBehind) {
  // The first round makes the test's own picture, face mesh and everything cached.
  Prepare(SyntheticPortrait());
  UseEverything(96);
  main->Cleanup(true);
  Frames(1);
  const Live before = Count();

  PrepareAgain();
  UseEverything(64);
  PrepareAgain();  // no Cleanup in between: the second preparation replaces the first
  UseEverything(128);
  main->Cleanup(true);
  Frames(1);
  const Live after = Count();
  EXPECT_EQ(after.graphics, before.graphics);
  EXPECT_EQ(after.gl, before.gl);
}

TEST_F(IDPhotoLifecycleTest, AbsurdCanvasSizesStillGiveAUsableBrushMask) {
  Prepare(SyntheticPortrait());
  for (vesk::Vector2Int canvas : {vesk::Vector2Int{1, 100'000'000}, vesk::Vector2Int{100'000'000, 1},
                                  vesk::Vector2Int{0, -5}}) {
    PrepareAgain(canvas);
    ASSERT_NE(main->brushMask(), nullptr);
    EXPECT_TRUE(main->brushMask()->IsCreated()) << canvas.x << " x " << canvas.y;
    EXPECT_LE(main->brushMask()->height(), vesk::gl::MaxTextureSize());
  }
}

TEST_F(IDPhotoLifecycleTest, ANewMaskSizeKeepsTheRecordedListOnLiveTargets) {
  Prepare(SyntheticPortrait());
  const std::string small = OutputPath("small.png"), large = OutputPath("large.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(small, Solid(64, 64, 255, 255, 255, 255)));
  ASSERT_TRUE(vesk::ImageFile::WritePng(large, Solid(128, 128, 0, 0, 0, 255)));
  main->SetBackgroundMaskTexture(small, 64, 64, 0);
  main->SetRenderingParams("###1,FF0000,FF0000");
  Frames(2);

  vesk::test::LogCapture log;
  main->SetBackgroundMaskTexture(large, 128, 128, 0);  // the mask targets are replaced
  EXPECT_FALSE(main->wholeRepaintRequested() || main->backgroundRepaintRequested());
  Frames(2);
  EXPECT_FALSE(log.contains("no longer exists"));
  // The all-background mask now shows the red background everywhere.
  const vesk::Image out = ReadChain(ChainImage::Output);
  const uint8_t* centre = out.pixel(out.width / 2, out.height / 2);
  EXPECT_GE(centre[0], 250);
  EXPECT_LE(centre[1], 5);
}

TEST_F(IDPhotoLifecycleTest, ASaveCutShortByCleanupStillAnswersTheHost) {
  Prepare(SyntheticPortrait());
  const std::string path = OutputPath("final.png");
  main->RequestFinalTexture(path + "######0", false);
  main->Cleanup(true);
  Frames(2);
  const auto saved = HostCalls("onEditImagedSavedSuccess");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].args[0], vesk::HostValue(path));
  EXPECT_EQ(saved[0].args[1], vesk::HostValue(false));
}

}  // namespace
}  // namespace idphoto_test
