/*
 * Runs the smoothing and face-optimisation stages over a real portrait and compares measures of
 * skin, features and retouched regions before and after. The face and its GPU rig are built once
 * and shared, while each test makes its own stage, prepares it through the rig, sets strengths and
 * then renders. The face's region maps decide which pixels are measured. If the portrait cannot be
 * loaded, the tests skip with the reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>
#include <utility>

#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_soft_skin.h"
#include "skin_fixtures.h"
#include "support/gl_test_context.h"

// The two stages on the real sample portrait, with its real landmarks and a face mask
// rendered through its face mesh.
namespace skin_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoFaceOptimize;
using VeskEditEngine::IDPhoto::IDPhotoSoftSkin;

// Holds the shared face and rig as raw static pointers, so the suite hooks decide their lifetime
// and nothing is left to be destroyed at program exit.
class PortraitTest : public vesk::test::GlTest {
 protected:
  static void SetUpTestSuite() {
    // Suite set-up runs before any test's SetUp, so the context is requested here, ahead of the
    // rig that creates GPU textures.
    vesk::test::GlContext();
    // On failure `why` holds the reason and both pointers stay null, which SetUp turns into a
    // skip.
    if (auto f = PortraitFace(why)) {
      face = new Face(std::move(*f));
      // The rig keeps a reference to the face it is given, so it gets the heap object, whose
      // address stays fixed, and not the moved-from optional.
      rig = new StageRig(*face);
      vesk::test::WriteForReview("skin_portrait_face_mask", face->faceMask);
    }
  }
  static void TearDownTestSuite() {
    // The rig goes first because it refers to the face. When the portrait was missing both are
    // null and delete does nothing.
    delete rig;
    delete face;
    rig = nullptr;
    face = nullptr;
  }
  void SetUp() override {
    GlTest::SetUp();
    // The test bodies use `face` and `rig` without checks; skipping here keeps them from running
    // on null pointers.
    if (!face) GTEST_SKIP() << why;
  }

  static std::string why;
  static Face* face;
  static StageRig* rig;
};
std::string PortraitTest::why;
Face* PortraitTest::face = nullptr;
StageRig* PortraitTest::rig = nullptr;

// No strength is set after preparation, so both stages run on the zeros Prepare leaves. The
// expected difference of 0 does not allow even a rounding step of one level.
TEST_F(PortraitTest, StagesAtZeroCopyThePictureExactly) {
  IDPhotoSoftSkin softSkin;
  rig->PrepareSoftSkin(softSkin);
  EXPECT_EQ(MaxDifference(rig->RunSoftSkin(softSkin), face->picture), 0);
  IDPhotoFaceOptimize optimize;
  rig->PrepareFaceOptimize(optimize);
  EXPECT_EQ(MaxDifference(rig->RunFaceOptimize(optimize), face->picture), 0);
}

TEST_F(PortraitTest, FullSmoothingFlattensSkinAndKeepsFeatures) {
  IDPhotoSoftSkin stage;
  rig->PrepareSoftSkin(stage);
  stage.SetSoftSkinValue("_LinerOpacity", 1.0f);
  const Image smoothed = rig->RunSoftSkin(stage);
  // Takes 160 x 200 pixels from (150, 250), counted from the bottom left, and doubles them to 320
  // x 400 per side.
  vesk::test::WriteForReview("skin_mopi_portrait", SideBySide(Crop(face->picture, 150, 250, 160, 200, 2),
                                                                Crop(smoothed, 150, 250, 160, 200, 2)));
  vesk::test::WriteForReview("skin_mopi_portrait_zoom", SideBySide(Crop(face->picture, 175, 330, 110, 110, 4),
                                                                     Crop(smoothed, 175, 330, 110, 110, 4)));
  const FaceRegions& r = face->regions;
  // Guards the ratios below: an empty region would make them 0 / 0, and a tiny one would let a few
  // pixels decide the result.
  ASSERT_GT(Count(r.skinInterior), 1500u);
  ASSERT_GT(Count(r.featureEdges), 500u);

  // The two ratios pull against each other: skin must lose at least 60 % of its fine energy while
  // the feature edges keep at least 85 % of theirs. Blurring everything alike could meet the first
  // limit but would break the second.
  const double hfKept = HighFrequencyEnergy(smoothed, r.skinInterior) / HighFrequencyEnergy(face->picture, r.skinInterior);
  const double edgesKept = GradientEnergy(smoothed, r.featureEdges) / GradientEnergy(face->picture, r.featureEdges);
  const vesk::Vector3 before = MeanColour(face->picture, r.skinInterior), after = MeanColour(smoothed, r.skinInterior);
  std::printf("mopi 1.0 (portrait): high-frequency energy kept %.3f, feature-edge energy kept %.3f, "
              "mean skin shift %.2f %.2f %.2f\n",
              hfKept, edgesKept, after.x - before.x, after.y - before.y, after.z - before.z);
  EXPECT_LE(hfKept, 0.4);
  EXPECT_GE(edgesKept, 0.85);
  EXPECT_EQ(MaxDifference(smoothed, face->picture, r.outsideMask), 0);
  // Each channel's mean may move by at most 2.0, so smoothing cannot pass by tinting or
  // brightening the skin.
  EXPECT_NEAR(after.x, before.x, 2.0);
  EXPECT_NEAR(after.y, before.y, 2.0);
  EXPECT_NEAR(after.z, before.z, 2.0);
}

// Drawing only over the face's bounds (the rest copied) gives the very picture of drawing
// the whole of it, every setting on.
TEST_F(PortraitTest, DrawingOnlyTheFaceRegionChangesNothing) {
  IDPhotoSoftSkin stage;
  rig->PrepareSoftSkin(stage);
  for (const char* p : {"_LinerOpacity", "_SkinWhite", "_Shapen", "_ColorSkinAdjust", "_SkinTemperature"}) {
    stage.SetSoftSkinValue(p, 0.8f);
  }
  // The rectangle is in fractions of the picture, so width times height is the share covered: 0.5
  // x 0.6 is 0.3 of it. Staying below 0.6 makes sure that a good part of the picture is left to
  // the copy.
  const vesk::Rect region = IDPhotoSoftSkin::FaceRegion(*face->mesh, rig->width(), rig->height());
  ASSERT_GT(region.width, 0.1f);
  ASSERT_LT(region.width * region.height, 0.6f) << "the portrait's face should not fill the picture";
  const Image regional = rig->RunSoftSkin(stage);
  // The first run used the region the rig's set-up gave the stage; the empty rectangle lifts that
  // limit, and the second run becomes the reference.
  stage.SetFaceRegion({});
  const Image whole = rig->RunSoftSkin(stage);
  // Shows that the settings did change the picture; two untouched pictures would also compare
  // equal below.
  EXPECT_GT(MaxDifference(whole, face->picture), 10);
  EXPECT_EQ(MaxDifference(regional, whole), 0);
}

// On the real face the retouching settings move their regions the right way: dark
// circles and eye bags lift the under-eye area, tooth whitening makes the teeth brighter
// and less saturated, shine removal brings the brightest T-zone pixels down, spot removal
// evens the skin.
TEST_F(PortraitTest, FaceOptimisationMovesTheRealRegionsTheRightWay) {
  IDPhotoFaceOptimize stage;
  rig->PrepareFaceOptimize(stage);
  const FaceRegions& r = face->regions;
  const int w = face->picture.width;
  auto luminance = [&](const Image& image, const Region& where) {
    return Mean(where, w, [&](int x, int y) { return double(Luma(image, x, y)); });
  };
  // Resets first because the stage is reused: each property then acts alone at full strength.
  // Every run also checks that pixels far from the mask stay as they were.
  auto run = [&](const char* property) {
    stage.Reset();
    stage.SetFaceOptimizeParames(property, 1.0f);
    const Image out = rig->RunFaceOptimize(stage);
    EXPECT_EQ(MaxDifference(out, face->picture, r.outsideMask), 0) << property;
    return out;
  };

  const Region underEye = Above(r.underEye, 0.5f);
  ASSERT_GT(Count(underEye), 30u);
  // This face has faint circles and no bags: the circles lift, the bags setting must not
  // darken anything.
  for (const auto& [property, least] : {std::pair{"_heiyanquan", 1.0}, std::pair{"_Yandai", -0.5}}) {
    const Image out = run(property);
    std::printf("%s 1.0 (portrait): under-eye luminance %.2f -> %.2f\n", property, luminance(face->picture, underEye),
                luminance(out, underEye));
    // `least` is a signed margin. With -0.5 and 100 before, 99.6 passes and 99.5 fails; with 1.0,
    // the result must exceed 101.
    EXPECT_GT(luminance(out, underEye), luminance(face->picture, underEye) + least) << property;
  }

  // Teeth: the bright part of the mouth opening.
  Region teeth = Above(r.teeth, 0.6f);
  // Turns the index back into a pixel: with w = 400, i = 1205 is x = 5, y = 3. The luminance limit
  // drops the dark parts of the mouth that the mask alone would count.
  for (size_t i = 0; i < teeth.size(); ++i) teeth[i] = teeth[i] && Luma(face->picture, int(i % w), int(i / w)) > 150;
  ASSERT_GT(Count(teeth), 30u);
  const Image whitened = run("_whiteTooth");
  auto saturation = [&](const Image& image) {
    return Mean(teeth, w, [&](int x, int y) { return double(Saturation(image, x, y)); });
  };
  std::printf("_whiteTooth 1.0 (portrait): teeth luminance %.2f -> %.2f, saturation %.3f -> %.3f\n",
              luminance(face->picture, teeth), luminance(whitened, teeth), saturation(face->picture), saturation(whitened));
  EXPECT_GT(luminance(whitened, teeth), luminance(face->picture, teeth) + 2.0);
  // Scaling all channels up would raise luminance but leave (max - min) / max as it was, so this
  // check is what proves that the colour cast shrinks.
  EXPECT_LT(saturation(whitened), saturation(face->picture) - 0.02);

  // Shine: the brightest tenth of the T-zone skin.
  Region tZone = And(Above(r.tZone, 0.6f), Above(r.skin, 0.9f));
  std::vector<float> levels;
  for (size_t i = 0; i < tZone.size(); ++i) {
    if (tZone[i]) levels.push_back(Luma(face->picture, int(i % w), int(i / w)));
  }
  ASSERT_GT(levels.size(), 50u);
  // Puts the value of that rank in its place without a full sort. With 200 levels the index is
  // 180, leaving 20 values from there up. The size check before it keeps the index inside the
  // vector.
  std::nth_element(levels.begin(), levels.begin() + levels.size() * 9 / 10, levels.end());
  const float top = levels[levels.size() * 9 / 10];
  // Pixels equal to `top` stay in, so ties can make the region larger than a tenth.
  for (size_t i = 0; i < tZone.size(); ++i) tZone[i] = tZone[i] && Luma(face->picture, int(i % w), int(i / w)) >= top;
  const Image matte = run("_quyouguang");
  std::printf("_quyouguang 1.0 (portrait): T-zone highlights %.2f -> %.2f\n", luminance(face->picture, tZone),
              luminance(matte, tZone));
  EXPECT_LT(luminance(matte, tZone), luminance(face->picture, tZone) - 2.0);

  // Spots: the darkest skin pixels (freckles) come up toward the rest.
  const Image cleared = run("_Smooth");
  // Standard deviation around the same image's own mean, so brightening all the skin evenly does
  // not count as evening it out.
  auto spread = [&](const Image& image) {
    const double mean = luminance(image, r.skinInterior);
    return std::sqrt(Mean(r.skinInterior, w, [&](int x, int y) {
      const double d = Luma(image, x, y) - mean;
      return d * d;
    }));
  };
  std::printf("_Smooth 1.0 (portrait): skin luminance spread %.2f -> %.2f\n", spread(face->picture), spread(cleared));
  EXPECT_LT(spread(cleared), spread(face->picture));

  stage.Reset();
  for (const auto property : IDPhotoFaceOptimize::kStrengthProperties) stage.SetFaceOptimizeParames(property, 0.7f);
  const Image all = rig->RunFaceOptimize(stage);
  vesk::test::WriteForReview("skin_face_optimize_portrait",
                             SideBySide(Crop(face->picture, 175, 330, 110, 110, 4), Crop(all, 175, 330, 110, 110, 4)));
}

}  // namespace
}  // namespace skin_test
