#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "id_photo/id_photo_soft_skin.h"
#include "skin_fixtures.h"
#include "support/gl_test_context.h"

namespace skin_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoSoftSkin;

// The synthetic face, its GPU rig and the unchanged picture, shared by the tests here.
class SoftSkinQualityTest : public vesk::test::GlTest {
 protected:
  static void SetUpTestSuite() {
    vesk::test::GlContext();
    face = SyntheticFace(600, {}).value_or(Face{});
    if (face.picture.empty()) return;
    rig = new StageRig(face);
    stage = new IDPhotoSoftSkin();
    rig->PrepareSoftSkin(*stage);
    original = rig->RunSoftSkin(*stage);
  }
  static void TearDownTestSuite() {
    delete stage;
    delete rig;
    stage = nullptr;
    rig = nullptr;
    face = Face{};
  }
  void SetUp() override {
    GlTest::SetUp();
    if (!rig) GTEST_SKIP() << "face-mask images unavailable";
    stage->Reset();
  }

  Image With(const std::string& property, float value) {
    stage->Reset();
    stage->SetSoftSkinValue(property, value);
    return rig->RunSoftSkin(*stage);
  }

  static Face face;
  static StageRig* rig;
  static IDPhotoSoftSkin* stage;
  static Image original;
};
Face SoftSkinQualityTest::face;
StageRig* SoftSkinQualityTest::rig = nullptr;
IDPhotoSoftSkin* SoftSkinQualityTest::stage = nullptr;
Image SoftSkinQualityTest::original;

TEST_F(SoftSkinQualityTest, StrengthsAtZeroCopyThePictureExactly) {
  EXPECT_EQ(MaxDifference(original, face.picture), 0);
  // Values set and taken back to 0 leave no trace either.
  for (const char* property : {"_LinerOpacity", "_SkinWhite", "_Shapen", "_ColorSkinAdjust", "_SkinTemperature"}) {
    stage->SetSoftSkinValue(property, 0.7f);
    stage->SetSoftSkinValue(property, 0.0f);
  }
  EXPECT_EQ(MaxDifference(rig->RunSoftSkin(*stage), face.picture), 0);
}

TEST_F(SoftSkinQualityTest, FullSmoothingFlattensSkinAndKeepsFeatures) {
  const Image smoothed = With("_LinerOpacity", 1.0f);
  vesk::test::WriteForReview("skin_mopi_synthetic", SideBySide(face.picture, smoothed));
  vesk::test::WriteForReview("skin_mopi_synthetic_detail", SideBySide(Crop(face.picture, 180, 250, 200, 150, 2), Crop(smoothed, 180, 250, 200, 150, 2)));
  const FaceRegions& r = face.regions;

  const double hfBefore = HighFrequencyEnergy(face.picture, r.skinInterior);
  const double hfAfter = HighFrequencyEnergy(smoothed, r.skinInterior);
  const double edgesBefore = GradientEnergy(face.picture, r.featureEdges);
  const double edgesAfter = GradientEnergy(smoothed, r.featureEdges);
  const vesk::Vector3 meanBefore = MeanColour(face.picture, r.skinInterior);
  const vesk::Vector3 meanAfter = MeanColour(smoothed, r.skinInterior);
  RecordProperty("hf_kept", std::to_string(hfAfter / hfBefore));
  RecordProperty("edges_kept", std::to_string(edgesAfter / edgesBefore));
  std::printf("mopi 1.0 (synthetic): high-frequency energy kept %.3f, feature-edge energy kept %.3f, "
              "mean skin shift %.2f %.2f %.2f\n",
              hfAfter / hfBefore, edgesAfter / edgesBefore, meanAfter.x - meanBefore.x, meanAfter.y - meanBefore.y,
              meanAfter.z - meanBefore.z);

  EXPECT_LE(hfAfter, 0.4 * hfBefore);
  EXPECT_GE(edgesAfter, 0.85 * edgesBefore);
  EXPECT_EQ(MaxDifference(smoothed, face.picture, r.outsideMask), 0);
  EXPECT_NEAR(meanAfter.x, meanBefore.x, 2.0);
  EXPECT_NEAR(meanAfter.y, meanBefore.y, 2.0);
  EXPECT_NEAR(meanAfter.z, meanBefore.z, 2.0);
}

}  // namespace
}  // namespace skin_test
