// The host's setting names reaching the warp material's floats.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "platform/graphics/material.h"
#include "reshape_fixtures.h"
#include "reshaping/deformation_settings.h"
#include "reshaping/id_photo_deformation.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace {

using namespace VeskEditEngine::IDPhoto;
using reshape_test::FaceOf;
using reshape_test::Pattern;
using reshape_test::SampleLandmarks;
using reshape_test::WarpRig;

// Gives each test a fresh rig on the sample face, so settings made in one test cannot leak into
// the next.
class ReshapeSettings : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    // The base class goes first: the rig creates textures and render targets, which need the GL
    // context.
    GlTest::SetUp();
    rig = std::make_unique<WarpRig>(Pattern(512, 512), FaceOf(SampleLandmarks(0)));
    // A fatal failure in SetUp keeps the test body from running, so the accessors below are not
    // used on a stage that has nothing to warp.
    ASSERT_TRUE(stage().warps());
  }
  IDPhotoDeformation& stage() { return rig->stage(); }
  // The picture and the person mask are drawn with separate materials, so a setting has to be
  // checked on each. Both accessors dereference their component without a check.
  vesk::Material& picture() { return *stage().currentDeformationChildComponent->DeformationMaterial(); }
  vesk::Material& mask() { return *stage().deformationFaceMaskComponent->DeformationMaterial(); }
  std::unique_ptr<WarpRig> rig;
};

// Rows from the Part's worked examples; each float must reach both materials.
TEST_F(ReshapeSettings, NamesBecomeTheirFloatsOnBothMaterials) {
  // Some settings scale differently on each side of zero, hence the paired rows: "meijianju" at
  // 0.5 gives -0.5, but at -0.5 it gives 0.3.
  struct Row {
    const char* name;
    float v;
    const char* property;
    float expected;
  } rows[] = {
      {"xiaolian", 0.5f, "_Face_SmallFace_Intensity", 0.75f},
      {"fajixian", 0.5f, "_Face_Forehead_Intensity", -0.2f},
      {"fajixian", -0.5f, "_Face_Forehead_Intensity", 0.5f},
      {"meijianju", 0.5f, "_Eyebrow_Interval_Intensity", -0.5f},
      {"meijianju", -0.5f, "_Eyebrow_Interval_Intensity", 0.3f},
      {"tongkongdaxiao", 0.25f, "_Eye_Pupil_Scale_Intensity", 1.0f},
      {"face_type_youyou", 1, "_Face_Types_Intensity", 1.152f},
      {"bijianshangxia", 0.5f, "_Nose_Tip_Length_Intensity", 1.0f},   // shares the nose tip float
      {"bidaxiao", 1, "_Nose_Types_Intensity", -1.3f},
      {"meichangduan", -0.5f, "_Eyebrow_Length_Intensity", 1.0f},
  };
  for (const Row& r : rows) {
    // There is no reset between rows, so a new value must replace the old one. The second
    // "fajixian" row expects 0.5; adding to the first would give 0.3.
    stage().SetDeformationValue(r.name, r.v);
    EXPECT_NEAR(picture().GetFloat(r.property), r.expected, 1e-6f) << r.name << " " << r.v;
    EXPECT_EQ(mask().GetFloat(r.property), picture().GetFloat(r.property)) << r.name;
  }
}

// Compares bit patterns, because a regrouped product or one taken in double can differ in the last
// bit, which a tolerance would hide.
TEST_F(ReshapeSettings, ProductsAreTakenLeftToRightInSinglePrecision) {
  for (float v : {0.3f, -0.7f, 0.123456f}) {
    const float twoV = v + v;
    stage().SetDeformationValue("shouxiae", v);
    // For v = 0.3 this is 0.6 * 0.72 * 0.75, about 0.324. Multiplying the two constants together
    // first could round differently.
    EXPECT_EQ(std::bit_cast<uint32_t>(picture().GetFloat("_Face_Jaw_Intensity")),
              std::bit_cast<uint32_t>(twoV * 0.72f * 0.75f));
    stage().SetDeformationValue("meijianju", v);
    // The sign picks the factor before the common half: v = -0.7 gives -1.4 * -0.6 * 0.5 = 0.42,
    // while v = 0.3 gives -0.6 * 0.5 = -0.3.
    const float interval = (twoV < 0 ? twoV * -0.6f : -twoV) * 0.5f;
    EXPECT_EQ(std::bit_cast<uint32_t>(picture().GetFloat("_Eyebrow_Interval_Intensity")),
              std::bit_cast<uint32_t>(interval));
  }
}

// The internal floats of the face and nose types move the chin and the nose wings, so the
// person mask's material gets them too: with them on the picture only, the new background
// would miss the moved chin line.
TEST_F(ReshapeSettings, FaceTypesWriteTheirInternalFloatsOnBothMaterials) {
  // Both types are set on one stage without a reset, so the second must leave the first one's
  // floats in place.
  stage().SetDeformationValue("face_type_youyou", 1);
  stage().SetDeformationValue("nose_type_xiaoqiao", 0.5f);
  for (vesk::Material* m : {&picture(), &mask()}) {
    EXPECT_NEAR(m->GetFloat("_Internal_Mouth_VerticalOffset_Intensity"), 0.4f, 1e-6f);
    EXPECT_NEAR(m->GetFloat("_Internal_ChinDeformInfo_Intensity"), -0.08f, 1e-6f);
    EXPECT_NEAR(m->GetFloat("_Internal_Nose_BridgeWidth_Intensity"), 0.8f, 1e-6f);
    // The table above reaches this float through "bijianshangxia"; here it must be 0.5 although
    // that setting is not made.
    EXPECT_NEAR(m->GetFloat("_Nose_Tip_Length_Intensity"), 0.5f, 1e-6f);
  }
}

TEST_F(ReshapeSettings, ResetReturnsEverySettingReceivedToZero) {
  stage().SetDeformationValue("xiaolian", 1);
  stage().SetDeformationValue("face_type_gaoji", 1);
  stage().SetDeformationValue("abc", 1);  // unknown: remembered, changes nothing
  // Names are kept in the order received, unknown ones included.
  EXPECT_EQ(stage().hasDeformationKey, (std::vector<std::string>{"xiaolian", "face_type_gaoji", "abc"}));
  stage().Reset();
  EXPECT_TRUE(stage().hasDeformationKey.empty());
  EXPECT_EQ(picture().GetFloat("_Face_SmallFace_Intensity"), 0.0f);
  EXPECT_EQ(picture().GetFloat("_Face_Types_Intensity"), 0.0f);
  // This float is not named by any setting made here, so it checks that Reset goes beyond each
  // setting's main float.
  EXPECT_EQ(picture().GetFloat("_Internal_Mouth_VerticalOffset_Intensity"), 0.0f);
}

// A rejected value must neither overwrite an earlier good one nor register its name.
TEST_F(ReshapeSettings, NonFiniteValuesAreLoggedAndChangeNothing) {
  stage().SetDeformationValue("yandaxiao", 0.5f);
  vesk::test::LogCapture log;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    stage().SetDeformationValue("yandaxiao", bad);
    stage().SetDeformationValue("xiaolian", bad);
  }
  // Two bad values for each of two names make four log entries.
  EXPECT_EQ(log.count("not a finite number"), 4u);
  EXPECT_NEAR(picture().GetFloat("_Eye_Scale_Intensity"), 1.05f, 1e-6f);
  // "xiaolian" only ever got bad values, so it is absent; "yandaxiao" stays from its valid call.
  EXPECT_EQ(stage().hasDeformationKey, std::vector<std::string>{"yandaxiao"});
}

// Checks the lookup functions alone, so it needs neither a rig nor a GL context.
TEST(ReshapeSettingTable, EveryNameDrivesAFloat) {
  ASSERT_GE(DeformationSettingNames().size(), 60u);
  for (std::string_view name : DeformationSettingNames()) {
    const auto setting = DeformationSettingFor(name, 0.5f);
    // Stops here for an unknown name, since the next line dereferences the result.
    ASSERT_TRUE(setting) << name;
    EXPECT_FALSE(DeformationTypeToShaderPropertyName(setting->type).empty()) << name;
  }
  EXPECT_FALSE(DeformationSettingFor("Xiaolian", 1));  // case-sensitive
  // An empty property name means the type has no float of its own to write.
  EXPECT_EQ(DeformationTypeToShaderPropertyName(DeformationType::_Internal_Nose_VerticalOffset), "");
  // Two types may share one float, so the mapping cannot be inverted.
  EXPECT_EQ(DeformationTypeToShaderPropertyName(DeformationType::Nose_Tip_VerticalOffset),
            DeformationTypeToShaderPropertyName(DeformationType::Nose_Tip));
  EXPECT_EQ(DeformationTypeToShaderPropertyName(DeformationType::Face_Type_GaoJi), "_Face_Types_Intensity");
  // A number cast to the enum that has no property must also give an empty name.
  EXPECT_EQ(DeformationTypeToShaderPropertyName(static_cast<DeformationType>(80)), "");
}

}  // namespace
