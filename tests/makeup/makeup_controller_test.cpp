#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "algorithms/parse_error.h"
#include "makeup/id_photo_makeup_item_controller.h"
#include "makeup_rig.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/material.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace makeup_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoMakeupItemComponent;
using VeskEditEngine::IDPhoto::MakeupType;

class MakeupController : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    face = skin_test::SyntheticFace(128, {});
    ASSERT_TRUE(face);
    dir = std::filesystem::temp_directory_path() / ("vesk_makeup_" + std::to_string(::getpid()) + "_" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    rig.emplace(*face);
  }
  void TearDown() override {
    rig.reset();
    std::filesystem::remove_all(dir);
  }
  // A copy of a bundled package under a name the engine does not bundle, so it loads
  // from the file.
  std::string FileCopy(const std::string& bundled, const std::string& name) {
    const auto target = dir / name;
    std::filesystem::copy_file(BundledPackagePath(bundled), target);
    return target.string();
  }
  IDPhotoMakeupItemComponent& Item(MakeupType type) { return *controller().Item(type); }
  VeskEditEngine::IDPhoto::IDPhotoMakeupItemController& controller() { return *rig->stage().MakeupItemController; }
  vesk::Material& Material(MakeupType type, int i = 0) { return *Item(type).MakeupItemData.at(0).Mats.at(i); }

  std::optional<skin_test::Face> face;
  std::filesystem::path dir;
  std::optional<MakeupRig> rig;
};

TEST_F(MakeupController, AStyleCompletesOnceAfterItsLastPackage) {
  vesk::test::LogCapture log;
  int calls = 0;
  size_t loadedWhenCalled = 0;
  rig->stage().Reset();
  rig->stage().SetStyleMakeupInfos(FileCopy("office_lip.zip", "a.zip") + ",6|" + FileCopy("office_brow.zip", "b.zip") +
                                       ",1|" + FileCopy("office_lash.zip", "c.zip") + ",3",
                                   [&] {
                                     ++calls;
                                     loadedWhenCalled = log.count("资源加载成功");
                                   });
  EXPECT_EQ(calls, 0);  // packages arrive frames later
  rig->Pump(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(loadedWhenCalled, 3u);
  EXPECT_EQ(rig->stage().enabledItems(), 3);
}

TEST_F(MakeupController, AFailedPackageLeavesItsItemOffAndTheStyleStillCompletes) {
  vesk::test::LogCapture log;
  const std::string missing = (dir / "missing.zip").string();
  ASSERT_TRUE(rig->ApplyStyle("1|" + FileCopy("office_lip.zip", "a.zip") + ",6|" + FileCopy("office_brow.zip", "b.zip") +
                              ",1|" + missing + ",2"));
  EXPECT_TRUE(Item(MakeupType::Lip).enabled());
  EXPECT_TRUE(Item(MakeupType::Eyebrow).enabled());
  EXPECT_FALSE(Item(MakeupType::EyeShadow).enabled());
  EXPECT_TRUE(log.contains("Asset Bundle 异步加载失败, 进入同步加载一次：" + missing));
  EXPECT_TRUE(log.contains("Asset Bundle 同步加载失败！" + missing));
  EXPECT_TRUE(log.contains("加载风格妆Assetbundle 失败 " + missing));
  // The failure is cached: asking again loads nothing.
  log.clear();
  bool answered = false;
  controller().bundleAssetsControl->GetMakeupAsset(missing, true, false, [&](auto* asset) {
    answered = true;
    EXPECT_EQ(asset, nullptr);
  });
  EXPECT_TRUE(answered);
  EXPECT_FALSE(log.contains("异步加载 "));
}

TEST_F(MakeupController, SkippedEntriesAreLoggedAndTheRestCompletes) {
  vesk::test::LogCapture log;
  // Type 0, a missing type, an empty path: nothing to load for them.
  EXPECT_TRUE(rig->ApplyStyle("1|a.zip,0|b.zip|,6|office_lip.zip,6"));
  EXPECT_TRUE(log.contains("美妆type无效0"));
  EXPECT_EQ(log.count("Asset Bundle 异步加载 "), 1u);
  EXPECT_TRUE(Item(MakeupType::Lip).enabled());
  // Only skipped entries: the style completes at once.
  EXPECT_TRUE(rig->ApplyStyle("1|a.zip,-3", 0));
  // A type without an item fails the request before anything loads.
  log.clear();
  rig->stage().Reset();
  EXPECT_THROW(rig->stage().SetStyleMakeupInfos("office_lip.zip,6|x.zip,12", [] {}), VeskEditEngine::Common::ParseError);
  EXPECT_FALSE(log.contains("异步加载 "));
}

TEST_F(MakeupController, ANewerStyleSupersedesOneStillLoading) {
  int first = 0, second = 0;
  rig->stage().Reset();
  rig->stage().SetStyleMakeupInfos("natural_lip.zip,6|natural_brow.zip,1", [&] { ++first; });
  rig->stage().Reset();
  rig->stage().SetStyleMakeupInfos("evening_lip.zip,6", [&] { ++second; });
  rig->Pump(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(Item(MakeupType::Lip).enabled());
  EXPECT_FALSE(Item(MakeupType::Eyebrow).enabled());
  // The lip is the evening one (its deep red), not the natural one.
  EXPECT_LT(Material(MakeupType::Lip).GetColor("_MakeupColor2").g, 0.2f);
}

TEST_F(MakeupController, LoadsOfOnePathInFlightAreMergedAndEachCompletes) {
  vesk::test::LogCapture log;
  const std::string path = FileCopy("natural_brow.zip", "brow.zip");
  EXPECT_TRUE(rig->ApplyStyle("1|" + path + ",1|" + path + ",2"));
  EXPECT_EQ(log.count("Asset Bundle 异步加载 " + path), 1u);
  EXPECT_EQ(controller().loadIndex, 2);
  EXPECT_TRUE(Item(MakeupType::Eyebrow).enabled());
  EXPECT_TRUE(Item(MakeupType::EyeShadow).enabled());
  // Cached now: answered at once with the same makeup object.
  const VeskEditEngine::IDPhoto::MakeupObject* a = nullptr;
  const VeskEditEngine::IDPhoto::MakeupObject* b = nullptr;
  controller().bundleAssetsControl->GetMakeupAsset(path, true, false, [&](auto* o) { a = o; });
  controller().bundleAssetsControl->GetMakeupAsset(path, true, false, [&](auto* o) { b = o; });
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

TEST_F(MakeupController, BundledPackagesAreFoundByFileName) {
  vesk::test::LogCapture log;
  EXPECT_TRUE(rig->ApplyStyle("1|/no/such/folder/office_lip.zip,6"));
  EXPECT_TRUE(Item(MakeupType::Lip).enabled());
  EXPECT_FALSE(log.contains("同步加载失败"));
  // Released by the next style change and found again after it.
  EXPECT_TRUE(rig->ApplyStyle("1|office_lip.zip,6"));
  EXPECT_TRUE(Item(MakeupType::Lip).enabled());
}

TEST_F(MakeupController, ClipFactorsFromThePackageOrTheTypeDefault) {
  IDPhotoMakeupItemComponent& lip = Item(MakeupType::Lip);
  lip.ComputeClipFactor({3000, 4000}, {880, 2100, 1200, 600}, false);
  EXPECT_FLOAT_EQ(lip.cropOffset.x, 880.0f / 3000);
  EXPECT_FLOAT_EQ(lip.cropOffset.y, 1300.0f / 4000);
  EXPECT_FLOAT_EQ(lip.cropOffset.z, 3000.0f / 1200);
  EXPECT_FLOAT_EQ(lip.cropOffset.w, 4000.0f / 600);
  const auto& complexion = Item(MakeupType::Complexion);
  EXPECT_EQ(complexion.defaultCropOffset.x, 0);
  EXPECT_EQ(complexion.defaultCropOffset.y, 0);
  EXPECT_EQ(complexion.defaultCropOffset.z, 1);
  EXPECT_EQ(complexion.defaultCropOffset.w, 1);
  // A package's own placement is what its material's "_ClipRect" gets.
  ASSERT_TRUE(rig->ApplyStyle("1|office_lip.zip,6"));
  EXPECT_NE(lip.cropOffset.x, lip.defaultCropOffset.x);
  EXPECT_FLOAT_EQ(Material(MakeupType::Lip).GetVector("_ClipRect").z, lip.cropOffset.z);
}

TEST_F(MakeupController, StrengthReachesEveryMaterialUnchanged) {
  ASSERT_TRUE(rig->ApplyStyle("1|natural_lens.zip,5|natural_lip.zip,6"));
  for (float strength : {2.5f, -1.0f, 0.3f}) {
    rig->stage().SetStyleMakeupStrength(strength);
    EXPECT_EQ(Material(MakeupType::Lip).GetFloat("_MakeupOpacity"), strength);
    EXPECT_EQ(Material(MakeupType::EyeBall, 1).GetFloat("_MakeupOpacity"), strength);
    EXPECT_EQ(Material(MakeupType::Eyebrow).GetFloat("_MakeupOpacity"), strength);  // off, still set
  }
}

TEST_F(MakeupController, ResetAndCleanupLeaveNothingLoaded) {
  // Shaders stay cached once found; everything else a style loads must go again.
  const auto live = [] {
    auto counts = vesk::GraphicsLiveObjects();
    counts.shaders = 0;
    return counts;
  };
  ASSERT_TRUE(rig->ApplyStyle("1|" + BundledStyle("natural")));
  rig->stage().CancelStyleMakeup();
  const auto before = live();
  ASSERT_TRUE(rig->ApplyStyle("1|" + BundledStyle("evening")));
  EXPECT_EQ(rig->stage().enabledItems(), 9);
  rig->stage().CancelStyleMakeup();
  EXPECT_EQ(rig->stage().enabledItems(), 0);
  EXPECT_TRUE(controller().bundleAssetsControl->bundleAssets.empty());
  EXPECT_EQ(Material(MakeupType::Lip).shader(), rig->stage().BaseMakeupMaterial->shader());
  EXPECT_EQ(live(), before);
  // A style still loading when the stage is cleaned up lands on nobody.
  rig->stage().SetStyleMakeupInfos(BundledStyle("natural"), [] { ADD_FAILURE() << "completed after cleanup"; });
  rig->stage().Cleanup();
  rig->Pump(3);
}

TEST_F(MakeupController, PupilQuadsArePlacedOnThePupilsAndRolledWithTheHead) {
  IDPhotoMakeupItemComponent& lens = Item(MakeupType::EyeBall);
  // 48 units across for a face 335.66 units wide, centred on the pupil.
  const vesk::Matrix4x4 flat = lens.CalMeitongMatrixs(0, {10, 20}, 335.6645f);
  const vesk::Vector3 right = flat.MultiplyPoint({0.5f, 0, 0}), centre = flat.MultiplyPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 10, 1e-4);
  EXPECT_NEAR(centre.y, 20, 1e-4);
  EXPECT_NEAR(right.x - centre.x, 24, 1e-3);
  // A quarter turn of the head (radians) turns the quad with it; half the face, half the quad.
  const vesk::Matrix4x4 rolled = lens.CalMeitongMatrixs(1.5707963f, {0, 0}, 335.6645f / 2);
  const vesk::Vector3 up = rolled.MultiplyPoint({0.5f, 0, 0});
  EXPECT_NEAR(up.x, 0, 1e-3);
  EXPECT_NEAR(up.y, 12, 1e-3);
}

TEST_F(MakeupController, APackageWithMoreLayersThanTheItemIsRefusedAtTakeOver) {
  vesk::test::LogCapture log;
  // The two-layer lens package given as a lip: the lip has one material.
  const std::string path = FileCopy("natural_lens.zip", "two_layers.zip");
  ASSERT_TRUE(rig->ApplyStyle("1|" + path + ",6|natural_brow.zip,1"));
  EXPECT_FALSE(Item(MakeupType::Lip).enabled());
  EXPECT_TRUE(Item(MakeupType::Eyebrow).enabled());
  EXPECT_TRUE(log.contains("more layers than the Lip item has materials"));
}

}  // namespace
}  // namespace makeup_test
