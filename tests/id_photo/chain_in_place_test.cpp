// Stages that draw in place over the picture: the run after one of their settings changed
// must give the very picture a whole run with the new setting gives, and the saved
// picture, composed only on request, must follow every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "id_photo/id_photo_main.h"
#include "main_test_fixture.h"
#include "platform/io/image_file.h"

namespace idphoto_test {
namespace {

class IDPhotoInPlaceTest : public ComponentFixture {};

TEST_F(IDPhotoInPlaceTest, AFaceSettingChangedAloneGivesThePictureOfAWholeRun) {
  const vesk::Image portrait = RealPortrait().value_or(SyntheticPortrait());
  Prepare(portrait);
  main->SetRenderingParams("mopi,0.6|quban,0.9|yandai,0.8|youguang,0.7###");
  Frames(2);
  main->SetStrengthWithMode(2, "quban", 0.2f, true);
  main->SetStrengthWithMode(2, "yandai", 0.1f, true);
  Frames(2);
  const vesk::Image stepped = ReadChain(ChainImage::Output);

  Prepare(portrait);
  main->SetRenderingParams("mopi,0.6|quban,0.2|yandai,0.1|youguang,0.7###");
  Frames(2);
  const vesk::Image direct = ReadChain(ChainImage::Output);
  const Difference d = Compare(stepped, direct);
  if (d.max != 0) vesk::test::WriteForReview("idphoto_in_place_stepped", stepped);
  EXPECT_EQ(d.max, 0) << "mean " << d.mean;
}

TEST_F(IDPhotoInPlaceTest, TheSavedPictureFollowsAChangeMadeAfterAnEarlierSave) {
  Prepare(SyntheticPortrait());
  // All background, so the replaced colour shows everywhere.
  const std::string maskPath = OutputPath("background.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(maskPath, vesk::test::SolidImage(64, 64, 0, 0, 0)));
  main->SetBackgroundMaskTexture(maskPath, 64, 64, 0);
  main->SetRenderingParams("mopi,0.5###1,0000FF,0000FF");
  Frames(2);
  // JPEG: the colours as shown, without the cut-out's alpha.
  const std::string first = OutputPath("first.jpg"), second = OutputPath("second.jpg");
  main->RequestFinalTexture(first, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess", 1));

  // A background change runs the end of the chain only; the next save must show it.
  main->SetChangeBackground(1, {1, 0, 0, 1}, {1, 0, 0, 1});
  Frames(2);
  main->RequestFinalTexture(second, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess", 2));
  const auto a = vesk::ImageFile::Read(first), b = vesk::ImageFile::Read(second);
  ASSERT_TRUE(a && b);
  const uint8_t* before = a->pixel(4, 4);
  const uint8_t* after = b->pixel(4, 4);
  EXPECT_GE(before[2], 240);
  EXPECT_LE(before[0], 15);
  EXPECT_GE(after[0], 240);
  EXPECT_LE(after[2], 15);
}

TEST_F(IDPhotoInPlaceTest, AMovedStickerLeavesNoTraceOfItsOldPlace) {
  const std::string sticker = OutputPath("sticker.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(sticker, vesk::test::SolidImage(40, 20, 255, 0, 0, 200)));
  auto render = [&](std::initializer_list<vesk::Vector2> places) {
    Prepare(SyntheticPortrait());
    main->SetRenderingParams("mopi,0.5###1,0000FF,00FF00");
    Frames(2);
    for (const vesk::Vector2 place : places) {
      main->UpdateStickerTransformation(sticker, place, 30, 0.3f);
      Frames(2);
    }
    return ReadChain(ChainImage::Output);
  };
  // Moved twice (each move runs the sticker alone) against placed once.
  const vesk::Image moved = render({{0.3f, 0.3f}, {0.6f, 0.7f}, {0.7f, 0.4f}});
  const vesk::Image placed = render({{0.7f, 0.4f}});
  const Difference d = Compare(moved, placed);
  if (d.max != 0) vesk::test::WriteForReview("idphoto_in_place_sticker_moved", moved);
  EXPECT_EQ(d.max, 0) << "mean " << d.mean;
  EXPECT_GT(Compare(placed, render({})).max, 100) << "the sticker does not show";
}

// With every reshaping setting at 0 the stage passes the picture and the mask through;
// moving a setting plans the chain again with a warp of its own, and back at 0 the chain
// passes them through again. Each step must give what a whole run with its settings gives,
// on the canvas and in the saved picture.
TEST_F(IDPhotoInPlaceTest, AReshapingSettingMovedAndBackGivesThePicturesOfWholeRuns) {
  const vesk::Image portrait = RealPortrait().value_or(SyntheticPortrait());
  // Person on the left half: the warp moves the mask's outline too.
  vesk::Image mask = vesk::test::SolidImage(64, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 36; ++x) std::fill_n(mask.pixel(x, y), 3, uint8_t{255});
  }
  const std::string maskPath = OutputPath("half.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(maskPath, mask));
  auto render = [&](const std::string& deformation) {
    Prepare(portrait);
    main->SetBackgroundMaskTexture(maskPath, 64, 64, 0);
    main->SetRenderingParams("mopi,0.6|quban,0.5##" + deformation + "#1,0000FF,0000FF");
    Frames(2);
  };
  const auto shown = [&] {
    EXPECT_EQ(completedMaterial->mainTexture(), main->ChainTexture(ChainImage::Output)) << "the canvas shows another target";
    return ReadChain(ChainImage::Output);
  };

  render("xiaolian,1|yandaxiao,0.8");
  const vesk::Image warped = shown();
  render("");
  const vesk::Image unwarped = shown();
  ASSERT_GT(Compare(warped, unwarped).max, 30) << "the reshaping settings do not show";

  main->SetStrengthWithMode(4, "xiaolian", 1, true);
  main->SetStrengthWithMode(4, "yandaxiao", 0.8f, true);
  const uint64_t movedDraws = DrawsOver(2);
  const Difference moved = Compare(shown(), warped);
  EXPECT_EQ(moved.max, 0) << "moved from 0: mean " << moved.mean;
  // Moving from 0 kept the retouched picture: the stages before reshaping did not run
  // again, as they do for a skin setting.
  main->SetStrengthWithMode(2, "mopi", 0.6f, true);
  EXPECT_LT(movedDraws, DrawsOver(2));

  main->SetStrengthWithMode(4, "xiaolian", 0, true);
  main->SetStrengthWithMode(4, "yandaxiao", 0, true);
  Frames(2);
  const vesk::Image back = shown();
  const Difference d = Compare(back, unwarped);
  if (d.max != 0) vesk::test::WriteForReview("idphoto_reshaping_back_to_zero", back);
  EXPECT_EQ(d.max, 0) << "back at 0: mean " << d.mean;

  // The saved picture is the displayed one, whole, with the person's alpha.
  const std::string saved = OutputPath("back.png");
  main->RequestFinalTexture(saved, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess", 1));
  const auto file = vesk::ImageFile::Read(saved);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->width, back.width);
  ASSERT_EQ(file->height, back.height);
  int colour = 0;
  for (int y = 0; y < back.height; ++y) {
    for (int x = 0; x < back.width; ++x) {
      for (int c = 0; c < 3; ++c) colour = std::max(colour, std::abs(file->pixel(x, y)[c] - back.pixel(x, y)[c]));
    }
  }
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(file->pixel(4, 4)[3], 255) << "person side";
  EXPECT_EQ(file->pixel(back.width - 4, 4)[3], 0) << "background side";
}

}  // namespace
}  // namespace idphoto_test
