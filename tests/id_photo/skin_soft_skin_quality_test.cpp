/*
 * Measures what the smoothing stage does to a synthetic face whose regions are known: fine
 * texture, feature edges, brightness, warmth, hue and colour correction. One face, one rig and one
 * prepared stage serve the whole suite, so a test that changes more than strengths has to prepare
 * the stage again. Results usually come from With, which renders a single setting, and are
 * compared with the face's own picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>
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
    // The empty Blemishes leaves out spots, shine, circles, folds and veins. Without the mask
    // images value_or supplies an empty Face, set-up ends early and the null rig makes SetUp skip
    // each test.
    face = SyntheticFace(600, {}).value_or(Face{});
    if (face.picture.empty()) return;
    rig = new StageRig(face);
    stage = new IDPhotoSoftSkin();
    rig->PrepareSoftSkin(*stage);
    // Rendered before any strength is set, so this is the stage's output at the values preparation
    // leaves.
    original = rig->RunSoftSkin(*stage);
  }
  static void TearDownTestSuite() {
    // Runs against the order of creation: the stage was prepared with the rig's textures, and the
    // rig refers to the face. Assigning an empty Face releases the mesh now and not at program
    // exit.
    delete stage;
    delete rig;
    stage = nullptr;
    rig = nullptr;
    face = Face{};
  }
  void SetUp() override {
    GlTest::SetUp();
    if (!rig) GTEST_SKIP() << "face-mask images unavailable";
    // Clears strengths left by the previous test; the mask and blur radius survive, so preparation
    // need not be repeated.
    stage->Reset();
  }

  // Resets before setting, so repeated calls do not add up and the result depends on this one
  // property.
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
  // There is no Reset between the loop and this render, so the zeros have to come from the setter
  // itself.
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

  // With an energy of 1000 before, at most 400 may remain on the skin and at least 850 on the
  // feature edges.
  EXPECT_LE(hfAfter, 0.4 * hfBefore);
  EXPECT_GE(edgesAfter, 0.85 * edgesBefore);
  EXPECT_EQ(MaxDifference(smoothed, face.picture, r.outsideMask), 0);
  EXPECT_NEAR(meanAfter.x, meanBefore.x, 2.0);
  EXPECT_NEAR(meanAfter.y, meanBefore.y, 2.0);
  EXPECT_NEAR(meanAfter.z, meanBefore.z, 2.0);
}

TEST_F(SoftSkinQualityTest, LowStrengthsKeepTheFineTexture) {
  const Region& skin = face.regions.skinInterior;
  const double before = HighFrequencyEnergy(face.picture, skin);
  // Starts from the untouched picture, so even the lowest strength must have an effect. From 1000,
  // the run 800, 650, 350 passes, while 800, 800 fails on the strict comparison.
  double previous = before;
  for (const float strength : {0.2f, 0.5f, 1.0f}) {
    const double kept = HighFrequencyEnergy(With("_LinerOpacity", strength), skin);
    EXPECT_LT(kept, previous) << strength;  // stronger smooths more
    previous = kept;
    if (strength == 0.2f) {
      EXPECT_GT(kept, 0.5 * before);  // a light touch keeps most of the pores
    }
  }
}

// One setting at one strength, the skin measure it moves and by how much at least (signed).
struct Move {
  const char* property;
  float strength;
  const char* measure;
  double minChange;
};

TEST_F(SoftSkinQualityTest, ToningSettingsMoveTheSkinTheRightWay) {
  const Region& skin = face.regions.skinInterior;
  // High frequency is a ratio to the original, so the untouched picture measures 1 and a change of
  // 0.3 means 30 % more energy. The other two are means in levels. A name that matches neither
  // string is measured as luminance, so a misspelt row would not be reported.
  auto measure = [&](const std::string& name, const Image& image) -> double {
    if (name == "high frequency") return HighFrequencyEnergy(image, skin) / HighFrequencyEnergy(face.picture, skin);
    return Mean(skin, image.width, [&](int x, int y) -> double {
      const uint8_t* p = image.pixel(x, y);
      // Red minus blue: (200, 150, 120) gives 80, and a grey gives 0.
      if (name == "warmth") return double(p[0]) - p[2];
      return Luma(image, x, y);
    });
  };
  const std::vector<Move> rows = {
      {"_SkinWhite", 1, "luminance", 12},       {"_SkinWhite", 0.3f, "luminance", 3},
      {"_SkinWhite", -1, "luminance", -12},     {"_Shapen", 1, "high frequency", 0.3},
      {"_Shapen", -1, "high frequency", -0.3},  {"_SkinTemperature", 1, "warmth", 8},
      {"_SkinTemperature", -1, "warmth", -8},
  };
  for (const Move& row : rows) {
    const Image after = With(row.property, row.strength);
    const double change = measure(row.measure, after) - measure(row.measure, face.picture);
    std::printf("%s %+.1f: skin %s %+.3f\n", row.property, row.strength, row.measure, change);
    // The sign of minChange picks the direction. For -12 a change of -15 passes and -5 fails; for
    // 12 it is the reverse, with 15 passing and 5 failing.
    if (row.minChange > 0) {
      EXPECT_GE(change, row.minChange) << row.property << " " << row.strength;
    } else {
      EXPECT_LE(change, row.minChange) << row.property << " " << row.strength;
    }
    EXPECT_EQ(MaxDifference(after, face.picture, face.regions.outsideMask), 0) << row.property;
  }
}

TEST_F(SoftSkinQualityTest, WhiteningKeepsHueAndNeverClips) {
  const Region& skin = face.regions.skinInterior;
  const Image white = With("_SkinWhite", 1.0f);
  vesk::test::WriteForReview("skin_meibai_synthetic", SideBySide(face.picture, white));
  // Hue as an angle in degrees: pure red gives 0 and pure green 120. Adding the same amount to all
  // three channels changes neither argument, so lightening alone does not count as a shift.
  auto hue = [](const uint8_t* p) {
    const double r = p[0], g = p[1], b = p[2];
    return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
  };
  double hueShift = 0;
  int clipped = 0, clippedBefore = 0;
  size_t n = 0;
  for (size_t i = 0; i < skin.size(); ++i) {
    if (!skin[i]) continue;
    // The region and both pictures share size and row order, so pixel i starts at byte 4 * i.
    const uint8_t* a = face.picture.rgba.data() + i * 4;
    const uint8_t* b = white.rgba.data() + i * 4;
    // A plain difference is enough for skin hues near red and yellow, far from where atan2 jumps
    // between 180 and -180.
    hueShift += std::abs(hue(b) - hue(a));
    clipped += b[0] == 255 || b[1] == 255 || b[2] == 255;
    clippedBefore += a[0] == 255 || a[1] == 255 || a[2] == 255;
    ++n;
  }
  std::printf("meibai 1.0: mean hue shift %.2f degrees, clipped pixels %d (before %d)\n", hueShift / n, clipped,
              clippedBefore);
  EXPECT_LT(hueShift / n, 2.0);
  // A pixel counts as clipped when at least one channel is 255. Those clipped before are allowed
  // for, plus one in a thousand: n = 25400 permits 25 more.
  EXPECT_LE(clipped, clippedBefore + int(n / 1000));
}

TEST_F(SoftSkinQualityTest, ColourCorrectionPullsTheSkinAlongTheAnalysedRows) {
  const Region& skin = face.regions.skinInterior;
  const vesk::Vector4 r = stage->SoftSkinMaterial->GetVector("_SkinAdjustR");
  const vesk::Vector4 g = stage->SoftSkinMaterial->GetVector("_SkinAdjustG");
  const vesk::Vector4 b = stage->SoftSkinMaterial->GetVector("_SkinAdjustB");
  const vesk::Vector3 before = MeanColour(face.picture, skin);
  // Applies the rows as a 3 x 3 matrix to the mean skin colour, one row per output channel. A red
  // row of (0.9, 0.1, 0) turns red 200 and green 150 into 180 + 15 = 195.
  const vesk::Vector3 target{r.x * before.x + r.y * before.y + r.z * before.z,
                             g.x * before.x + g.y * before.y + g.z * before.z,
                             b.x * before.x + b.y * before.y + b.z * before.z};
  const vesk::Vector3 wanted = target - before;
  // Also guards the division by this length below.
  ASSERT_GT(wanted.magnitude(), 3.0f) << "the analysed rows should correct this skin";
  for (const float strength : {1.0f, -1.0f}) {
    const vesk::Vector3 moved = MeanColour(With("_ColorSkinAdjust", strength), skin) - before;
    // Projects the movement onto the direction of the correction. For wanted (-6, 0, 8) and moved
    // (-3, 0, 4) the dot product is 50, and 50 / 10 = 5 is half the way.
    const float along = (moved.x * wanted.x + moved.y * wanted.y + moved.z * wanted.z) / wanted.magnitude();
    std::printf("fuse %+.0f: skin moved %.2f along the correction (wanted %.2f)\n", strength, along, wanted.magnitude());
    // Multiplying by the strength flips the sign at -1, so one check asks for movement toward the
    // target at 1 and away from it at -1, each by more than 0.4 of the full length.
    EXPECT_GT(along * strength, 0.4f * wanted.magnitude()) << strength;
  }
  // A black analysis average gives nine zero rows: the skin is left alone, not blackened.
  stage->SetALGOParames({}, {});
  EXPECT_EQ(MaxDifference(With("_ColorSkinAdjust", 1.0f), face.picture), 0);
  // Puts the analysed values back, because the stage is shared and Reset does not restore them;
  // later tests would otherwise run with the zero rows.
  rig->PrepareSoftSkin(*stage);
}

}  // namespace
}  // namespace skin_test
