#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

class PortraitTest : public vesk::test::GlTest {
 protected:
  static void SetUpTestSuite() {
    vesk::test::GlContext();
    if (auto f = PortraitFace(why)) {
      face = new Face(std::move(*f));
      rig = new StageRig(*face);
      vesk::test::WriteForReview("skin_portrait_face_mask", face->faceMask);
    }
  }
  static void TearDownTestSuite() {
    delete rig;
    delete face;
    rig = nullptr;
    face = nullptr;
  }
  void SetUp() override {
    GlTest::SetUp();
    if (!face) GTEST_SKIP() << why;
  }

  static std::string why;
  static Face* face;
  static StageRig* rig;
};
std::string PortraitTest::why;
Face* PortraitTest::face = nullptr;
StageRig* PortraitTest::rig = nullptr;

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
  vesk::test::WriteForReview("skin_mopi_portrait", SideBySide(Crop(face->picture, 150, 250, 160, 200, 2),
                                                                Crop(smoothed, 150, 250, 160, 200, 2)));
  vesk::test::WriteForReview("skin_mopi_portrait_zoom", SideBySide(Crop(face->picture, 175, 330, 110, 110, 4),
                                                                     Crop(smoothed, 175, 330, 110, 110, 4)));
  const FaceRegions& r = face->regions;
  ASSERT_GT(Count(r.skinInterior), 1500u);
  ASSERT_GT(Count(r.featureEdges), 500u);

  const double hfKept = HighFrequencyEnergy(smoothed, r.skinInterior) / HighFrequencyEnergy(face->picture, r.skinInterior);
  const double edgesKept = GradientEnergy(smoothed, r.featureEdges) / GradientEnergy(face->picture, r.featureEdges);
  const vesk::Vector3 before = MeanColour(face->picture, r.skinInterior), after = MeanColour(smoothed, r.skinInterior);
  std::printf("mopi 1.0 (portrait): high-frequency energy kept %.3f, feature-edge energy kept %.3f, "
              "mean skin shift %.2f %.2f %.2f\n",
              hfKept, edgesKept, after.x - before.x, after.y - before.y, after.z - before.z);
  EXPECT_LE(hfKept, 0.4);
  EXPECT_GE(edgesKept, 0.85);
  EXPECT_EQ(MaxDifference(smoothed, face->picture, r.outsideMask), 0);
  EXPECT_NEAR(after.x, before.x, 2.0);
  EXPECT_NEAR(after.y, before.y, 2.0);
  EXPECT_NEAR(after.z, before.z, 2.0);
}

}  // namespace
}  // namespace skin_test
