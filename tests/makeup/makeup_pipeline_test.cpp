/*
 * Renders makeup on a sample portrait through the whole ID-photo component and checks the saved
 * pictures and the makeup stage's state. SetUp loads the portrait and hands over its face mask.
 * Save requests a final picture, runs frames until the host hears that it was saved, and reads the
 * file back. One test compares pictures without makeup, at strength 0 and at strength 1; the other
 * follows the strength from the host's text to the items and then cancels. Both wait for the
 * worker before each frame, so loading does not depend on timing.
 */
#include <gtest/gtest.h>

#include <string>

#include "id_photo/main_test_fixture.h"
#include "makeup_rig.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

// Style makeup through the whole ID-photo chain, down to the saved file.
namespace makeup_test {
namespace {

class MakeupPipeline : public idphoto_test::ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    portrait = Portrait();
    if (portrait == nullptr) GTEST_SKIP() << "the sample portrait is not available (scripts/fetch_sample.sh)";
    Prepare(portrait->picture);
    ASSERT_TRUE(main->hasPipeline());
    faceMask = idphoto_test::TargetFromImage(portrait->faceMask);
    main->SetFaceMaskTexture(faceMask.get());
  }
  // The component was given a bare pointer to the mask, so it is torn down before the mask is
  // released.
  void TearDown() override {
    ComponentFixture::TearDown();
    faceMask.reset();
  }

  // Saves the final picture with the given makeup section; the file as decoded.
  Image Save(const std::string& name, const std::string& makeup) {
    const std::string path = OutputPath(name);
    // The record of host calls grows over the whole test, so a save is recognised by one call more
    // than before. Without this, a second Save would stop at the first one's call.
    const size_t before = HostCalls("onEditImagedSavedSuccess").size();
    main->RequestFinalTexture(path + "#mopi,0.3#" + makeup + "#" + "#0,ffffff,ffffff##0", false);
    for (int i = 0; i < 120 && HostCalls("onEditImagedSavedSuccess").size() == before; ++i) {
      runtime->worker().WaitAll();
      Frames(1);
    }
    EXPECT_EQ(HostCalls("onEditImagedSavedSuccess").size(), before + 1) << name;
    auto image = vesk::ImageFile::Read(path);
    EXPECT_TRUE(image) << name;
    // A file that cannot be read gives an empty image; the expectation above has already failed
    // the test.
    return image ? *image : Image{};
  }

  const skin_test::Face* portrait = nullptr;
  std::unique_ptr<vesk::RenderTexture> faceMask;
};

TEST_F(MakeupPipeline, AStyleReachesTheSavedPictureOnTheFaceOnly) {
  const Image plain = Save("plain.png", "");
  // Same style at strength 0: its packages are named and requested, yet the picture has to match
  // the plain one.
  const Image zero = Save("zero.png", "0|" + BundledStyle("evening"));
  const Image styled = Save("styled.png", "1|" + BundledStyle("evening"));
  vesk::test::WriteForReview("makeup_pipeline_evening", styled);
  EXPECT_TRUE(vesk::test::ImagesNear("makeup_pipeline_zero", zero, plain, 1, 0.01));

  const Region changed = Changed(styled, plain, 2);
  EXPECT_GT(Count(changed), 2000u);
  size_t off = 0;
  // Counts pixels that both changed and lie outside the face; the two masks share one index per
  // pixel.
  for (size_t i = 0; i < changed.size(); ++i) off += changed[i] && portrait->regions.outsideMask[i] ? 1 : 0;
  EXPECT_EQ(off, 0u) << "pixels changed off the face";

  // The lips are redder in the file than without makeup.
  double redBefore = 0, redAfter = 0;
  // Sums red minus green over pixels that belong to the lips by at least 0.6, which leaves out
  // their soft edge. A pixel of red 200 and green 120 adds 80. The sum has to grow by more than a
  // fifth, say from 1000 to above 1200.
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      if (portrait->regions.lips.at(x, y) < 0.6f) continue;
      redBefore += plain.pixel(x, y)[0] - plain.pixel(x, y)[1];
      redAfter += styled.pixel(x, y)[0] - styled.pixel(x, y)[1];
    }
  }
  EXPECT_GT(redAfter, redBefore * 1.2);
}

TEST_F(MakeupPipeline, HostStrengthAndCancelReachTheStage) {
  vesk::test::LogCapture log;
  main->SetRenderingParams("#0.5|" + BundledStyle("office") + "##0,ffffff,ffffff");
  EXPECT_FALSE(main->wholeRepaintRequested()) << "the style shows once its packages are in";
  for (int i = 0; i < 30 && !log.contains("SetRenderingParams 设置完成，开始渲染"); ++i) {
    runtime->worker().WaitAll();
    Frames(1);
  }
  ASSERT_TRUE(log.contains("SetRenderingParams 设置完成，开始渲染"));
  EXPECT_EQ(main->stages().Makeup->enabledItems(), 9);
  // Looks the value up anew on each call, so it shows what the last command set.
  const auto opacity = [&] {
    return main->stages().Makeup->MakeupItemController->Item(VeskEditEngine::IDPhoto::MakeupType::Lip)
        ->MakeupItemData[0]
        .currentOpacity;
  };
  EXPECT_FLOAT_EQ(opacity(), 0.5f);
  main->SetStrengthWithMode(3, "", 0.8f, true);
  EXPECT_FLOAT_EQ(opacity(), 0.8f);
  main->CancelStyleMakeup();
  EXPECT_EQ(main->stages().Makeup->enabledItems(), 0);
  // Cancelling has no packages to wait for, so the repaint is requested at once, unlike after
  // setting a style.
  EXPECT_TRUE(main->wholeRepaintRequested());
}

}  // namespace
}  // namespace makeup_test
