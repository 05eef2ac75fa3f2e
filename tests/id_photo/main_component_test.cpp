// IDPhotoMain: preparation, the recorded chain and when it is re-recorded, the first
// render report, and what happens after a preparation that found no face.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "algorithms/parse_error.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_template.h"
#include "main_test_fixture.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/material.h"
#include "platform/graphics/shader.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

namespace idphoto_test {
namespace {

using VeskEditEngine::Common::ParseError;

class IDPhotoMainTest : public ComponentFixture {};

TEST_F(IDPhotoMainTest, WithoutAFaceShowsTheSourceAndLaterOperationsChangeNothing) {
  Prepare(SyntheticPortrait(), /*withFace=*/false);
  ASSERT_EQ(completedCalls, 1);
  ASSERT_EQ(completedMaterial, main->displayMaterial());
  EXPECT_EQ(completedMaterial->mainTexture(), source.get());
  EXPECT_FALSE(main->hasPipeline());
  EXPECT_TRUE(camera->GetCommandBuffers(vesk::CameraEvent::AfterEverything).empty());
  const vesk::Image before = ReadTarget(*source);
  const vesk::GraphicsLiveCounts live = vesk::GraphicsLiveObjects();

  vesk::test::LogCapture log;
  main->SetRenderingParams("mopi,1###1,FF0000,00FF00");
  main->SetStrengthWithMode(2, "mopi", 1, true);
  main->SetChangeBackground(1, vesk::Color::white(), vesk::Color::white());
  main->UpdateStickerTransformation("", {0.5f, 0.5f}, 0, 1);
  main->SetBackgroundMaskTexture(OutputPath("missing.png"), 64, 64, 0);
  main->RequestFinalTexture(OutputPath("final.png") + "######0", false);
  Frames(3);

  EXPECT_GE(log.count("no face was found in this picture"), 6u);
  EXPECT_FALSE(main->wholeRepaintRequested() || main->backgroundRepaintRequested());
  EXPECT_TRUE(main->brushMaskShown());
  EXPECT_EQ(completedMaterial->mainTexture(), source.get());
  EXPECT_EQ(vesk::GraphicsLiveObjects(), live);
  EXPECT_EQ(Compare(ReadTarget(*source), before).max, 0);
  EXPECT_FALSE(std::filesystem::exists(OutputPath("final.png")));
  // The host still hears that its save request failed.
  const auto saved = HostCalls("onEditImagedSavedSuccess");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].args[1], vesk::HostValue(false));
  EXPECT_TRUE(HostCalls("reportInitRendererComplete").empty());
  EXPECT_FALSE(main->OnRequestFinalRenderedTexture(source.get(), source.get()));
}

TEST_F(IDPhotoMainTest, PrepareMakesTargetsBlurCopiesAndAnEmptyAttachedList) {
  Prepare(SyntheticPortrait(600, 800));
  ASSERT_TRUE(main->hasPipeline());
  ASSERT_EQ(completedCalls, 1);
  // Until the chain first draws its output, the canvas shows the corrected source.
  EXPECT_EQ(completedMaterial->mainTexture(), source.get());

  struct Expected {
    vesk::RenderTexture* target;
    const char* name;
    int width, height;
  };
  auto target = [this](ChainImage image) { return dynamic_cast<vesk::RenderTexture*>(main->ChainTexture(image)); };
  for (const Expected& e : {Expected{target(ChainImage::Output), nullptr, 600, 800},
                            Expected{target(ChainImage::Warped), nullptr, 600, 800},
                            Expected{main->blurCopy(), "IP_guassBlurTexture", 400, 533},
                            Expected{main->bilateralCopy(), "IP_bilateralTexture", 400, 533},
                            Expected{main->brushMask(), nullptr, 400, 533}}) {
    ASSERT_NE(e.target, nullptr);
    if (e.name) {
      EXPECT_EQ(e.target->name, e.name);
    }
    EXPECT_EQ(e.target->width(), e.width);
    EXPECT_EQ(e.target->height(), e.height);
    EXPECT_EQ(e.target->depth(), 0);
  }
  // No sticker yet: its mask is not made; nor the saved picture before a save.
  EXPECT_EQ(main->ChainTexture(ChainImage::StickerMask), nullptr);
  EXPECT_EQ(main->ChainTexture(ChainImage::Final), nullptr);
  EXPECT_FLOAT_EQ(main->bilateralMaterial().GetFloat("_BlurRadius"), 1.5f);
  EXPECT_FLOAT_EQ(main->bilateralMaterial().GetVector("_TextrueSize").y, 1.0f / 533);
  EXPECT_FLOAT_EQ(main->stageDepth(), camera->farClipPlane * 0.5f);

  const auto lists = camera->GetCommandBuffers(vesk::CameraEvent::AfterEverything);
  // The chain, then the mask brush's strokes.
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]->name, "IDPhoto");
  EXPECT_EQ(lists[1]->name, "COMMANDBUFFER_KAL_BRUSH");
  EXPECT_TRUE(lists[0]->empty());

  // Planned: smoothed, retouched, background, output, sticker mask and final picture,
  // with targets reused where an image is no longer read; no reshaping setting is away
  // from 0, so the warped picture and mask are the retouched picture and the person mask.
  EXPECT_EQ(main->chainTargetCount(), 4);
  EXPECT_EQ(main->ChainTexture(ChainImage::Warped), main->ChainTexture(ChainImage::Retouched));

  // Nothing is drawn before the first render request.
  EXPECT_EQ(DrawsOver(2), 0u);
  EXPECT_TRUE(lists[0]->empty());
}

// The engine warms these at launch: a renamed shader would silently stop being warmed.
TEST_F(IDPhotoMainTest, TheShadersWarmedForTheFirstRenderAllExist) {
  const auto names = VeskEditEngine::IDPhoto::IDPhotoComponent().firstRenderShaders;
  ASSERT_FALSE(names.empty());
  for (std::string_view name : names) EXPECT_TRUE(vesk::Shader::Find(name)) << name;
}

TEST_F(IDPhotoMainTest, SkinAnalysisFeedsTheStages) {
  Prepare(SyntheticPortrait());
  ASSERT_NE(main->skinAnalyser(), nullptr);
  // The synthetic head is (205, 160, 135) with texture around it, measured after the
  // levels: brighter, its hue (21 degrees) kept up to what the grain and the features
  // mixed into the average move it.
  const vesk::Color32 avg = main->skinAnalyser()->avgAndHue.skinAvgColor32;
  EXPECT_GE(avg.r, 205);
  EXPECT_GT(avg.r, avg.g);
  EXPECT_GT(avg.g, avg.b);
  const float hue = 60.0f * float(avg.g - avg.b) / float(avg.r - avg.b);
  EXPECT_NEAR(hue, 60.0f * 25 / 70, 5.0f);
  const vesk::Vector4 fed = main->stages().SoftSkin->SoftSkinMaterial->GetVector("_AvgSkin");
  EXPECT_FLOAT_EQ(fed.x, main->skinAnalyser()->avgAndHue.skinAvg.x);
  EXPECT_EQ(fed.w, 0);
}

struct FirstReportCase {
  int renderingParamsCalls;
  bool expectReport;
  friend void PrintTo(const FirstReportCase& c, std::ostream* os) { *os << c.renderingParamsCalls << " calls"; }
};

class FirstRenderReport : public ComponentFixture, public testing::WithParamInterface<FirstReportCase> {};

TEST_P(FirstRenderReport, IsSentOnlyAfterExactlyOneRenderRequestBeforeTheFirstRecording) {
  Prepare(SyntheticPortrait());
  for (int i = 0; i < GetParam().renderingParamsCalls; ++i) main->SetRenderingParams("mopi,0.5###");
  ASSERT_TRUE(main->wholeRepaintRequested());
  EXPECT_GT(DrawsOver(1), 0u);
  // The report waits for the end of the frame twice.
  EXPECT_TRUE(HostCalls("reportInitRendererComplete").empty());
  Frames(3);
  EXPECT_EQ(HostCalls("reportInitRendererComplete").size(), GetParam().expectReport ? 1u : 0u);
  EXPECT_EQ(completedMaterial->mainTexture(), main->ChainTexture(ChainImage::Output));
  // Later requests never report again.
  main->SetRenderingParams("mopi,0.2###");
  Frames(4);
  EXPECT_EQ(HostCalls("reportInitRendererComplete").size(), GetParam().expectReport ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, FirstRenderReport,
                         testing::Values(FirstReportCase{1, true}, FirstReportCase{2, false}));

TEST_F(IDPhotoMainTest, StreamedStrengthsTakeEveryFourthAfterASingleClick) {
  Prepare(SyntheticPortrait());
  vesk::Material& skin = *main->stages().SoftSkin->SoftSkinMaterial;
  main->SetStrengthWithMode(2, "mopi", 0.1f, true);
  EXPECT_FLOAT_EQ(skin.GetFloat("_LinerOpacity"), 0.1f);
  EXPECT_TRUE(main->wholeRepaintRequested());
  Frames(1);

  const float streamed[] = {0.2f, 0.3f, 0.4f, 0.5f};
  const float applied[] = {0.1f, 0.1f, 0.1f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    main->SetStrengthWithMode(2, "mopi", streamed[i], false);
    EXPECT_FLOAT_EQ(skin.GetFloat("_LinerOpacity"), applied[i]) << "update " << i;
    EXPECT_EQ(main->wholeRepaintRequested(), i == 3) << "update " << i;
  }
  // Type 4 reaches the reshaping stage; a name it does not know changes nothing but still
  // asks for a render.
  Frames(1);
  vesk::test::LogCapture log;
  main->SetStrengthWithMode(4, "shoulian", 0.5f, true);
  EXPECT_TRUE(main->wholeRepaintRequested());
  EXPECT_FALSE(log.contains("not available"));
}

struct RouteCase {
  const char* entry;
  bool faceOptimize;
  const char* property;
  float expected;
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << '"' << c.entry << '"'; }
};

class SoftSkinRouting : public ComponentFixture, public testing::WithParamInterface<RouteCase> {};

TEST_P(SoftSkinRouting, ClampsAndReachesTheRightStage) {
  Prepare(SyntheticPortrait());
  const RouteCase& c = GetParam();
  main->SetRenderingParams(std::string(c.entry) + "|###");
  vesk::Material& material = c.faceOptimize ? *main->stages().FaceOptimize->faceOptimizeMaterials.at(0)
                                            : *main->stages().SoftSkin->SoftSkinMaterial;
  EXPECT_FLOAT_EQ(material.GetFloat(c.property), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SoftSkinRouting,
    testing::Values(RouteCase{"mopi,3", false, "_LinerOpacity", 1}, RouteCase{"meibai,-5", false, "_SkinWhite", -1},
                    RouteCase{"Mopi,0.25", false, "_LinerOpacity", 0.25f},
                    RouteCase{"pifusewen,0.4,ignored", false, "_SkinTemperature", 0.4f},
                    RouteCase{"baiya,0.7", true, "_whiteTooth", 0.7f},
                    RouteCase{"quban,2", true, "_Smooth", 1}, RouteCase{"heiyanquan,-0.5", true, "_heiyanquan", -0.5f}));

struct BackgroundCase {
  const char* section;
  int mode;
  vesk::Color color1, color2;
  friend void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << '"' << c.section << '"'; }
};

class BackgroundSection : public ComponentFixture, public testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundSection, SetsModeAndColours) {
  Prepare(SyntheticPortrait());
  main->SetChangeBackground(3, {0, 0, 1, 1}, {0, 1, 0, 1});
  main->SetRenderingParams(std::string("###") + GetParam().section);
  EXPECT_EQ(main->stages().ChangeBackground->mode(), GetParam().mode);
  vesk::Material& m = *main->stages().ChangeBackground->BackgroundColorMaterial;
  EXPECT_EQ(m.GetColor("_Color1"), GetParam().color1);
  EXPECT_EQ(m.GetColor("_Color2"), GetParam().color2);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, BackgroundSection,
    testing::Values(BackgroundCase{"", 0, vesk::Color::white(), vesk::Color::white()},
                    BackgroundCase{"0,FF0000,00FF00", 0, vesk::Color::white(), vesk::Color::white()},
                    BackgroundCase{"1,FF0000,00FF00", 1, {1, 0, 0, 1}, {0, 1, 0, 1}},
                    BackgroundCase{"2,0000FF,FFFFFF80", 2, {0, 0, 1, 1}, {1, 1, 1, 128 / 255.0f}}));

struct MalformedCase {
  const char* args;
  float softSkinAfter;  // what was applied before the failing step stays
  int rendererCountAfter;
  friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << '"' << c.args << '"'; }
};

class MalformedRenderingParams : public ComponentFixture, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRenderingParams, StopAtTheFailingStepWithoutARenderRequest) {
  Prepare(SyntheticPortrait());
  EXPECT_THROW(main->SetRenderingParams(GetParam().args), ParseError);
  EXPECT_FALSE(main->wholeRepaintRequested());
  EXPECT_EQ(main->rendererCount(), GetParam().rendererCountAfter);
  EXPECT_FLOAT_EQ(main->stages().SoftSkin->SoftSkinMaterial->GetFloat("_LinerOpacity"), GetParam().softSkinAfter);
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedRenderingParams,
                         testing::Values(MalformedCase{"mopi,0.5##", 0, 0},         // three sections
                                         MalformedCase{"mopi###", 0, 0},            // entry without a comma
                                         MalformedCase{"mopi,x###", 0, 0},          // number does not parse
                                         MalformedCase{"mopi,0.5##shoulian#", 0.5f, 0},  // reshaping entry
                                         MalformedCase{"mopi,0.5###1", 0.5f, 0},    // mode without colours
                                         MalformedCase{"mopi,0.5###1,GG0000,FFFFFF", 0.5f, 0},
                                         // The count has grown when the makeup section fails.
                                         MalformedCase{"mopi,0.5#0.8##", 0.5f, 1}));  // makeup without "|"

TEST_F(IDPhotoMainTest, MakeupSectionWithNothingToLoadCompletesAtOnce) {
  Prepare(SyntheticPortrait());
  vesk::test::LogCapture log;
  // An entry without a type names no package: the style has nothing to wait for.
  main->SetRenderingParams("#0.8|style=a.zip##");
  EXPECT_TRUE(main->wholeRepaintRequested());
  EXPECT_TRUE(log.contains("设置美妆：style=a.zip"));
  EXPECT_TRUE(log.contains("SetRenderingParams 设置完成，开始渲染"));

  bool called = false;
  main->ChangeMakeup("", [&called] { called = true; });
  EXPECT_TRUE(called);
  called = false;
  main->ChangeMakeup("0.5|", [&called] { called = true; });
  EXPECT_TRUE(called);
}

TEST_F(IDPhotoMainTest, BackgroundAndStickerChangesReRecordOnlyPhaseTwo) {
  Prepare(SyntheticPortrait());
  main->SetRenderingParams("mopi,0.5###");
  const uint64_t full = DrawsOver(1);
  ASSERT_GT(full, 0u);

  vesk::test::LogCapture log;
  main->SetChangeBackground(1, {0, 0, 1, 1}, {0, 0, 1, 1});
  EXPECT_TRUE(main->backgroundRepaintRequested());
  EXPECT_FALSE(main->wholeRepaintRequested());
  const uint64_t phase2 = DrawsOver(1);
  EXPECT_LT(phase2, full);
  EXPECT_GT(phase2, 0u);
  EXPECT_EQ(log.count("背景，涂抹，贴纸渲染完成！"), 1u);

  // Both kinds of change in one frame: one full recording that shows both.
  log.clear();
  main->CancleSticker();
  main->SetStrengthWithMode(2, "mopi", 0.1f, true);
  EXPECT_EQ(DrawsOver(1), full);
  EXPECT_EQ(log.count("整体流程渲染完成！"), 1u);
  EXPECT_EQ(log.count("背景，涂抹，贴纸渲染完成！"), 0u);
  EXPECT_EQ(main->stages().ChangeBackground->mode(), 1);
}

TEST_F(IDPhotoMainTest, IdleFramesDrawNothingAndKeepShowingTheResult) {
  Prepare(SyntheticPortrait());
  main->SetRenderingParams("mopi,0.8|baiya,0.5###1,0000FF,0000FF");
  ASSERT_GT(DrawsOver(1), 0u);
  const vesk::Image shown = ReadChain(ChainImage::Output);

  EXPECT_EQ(DrawsOver(5), 0u);
  EXPECT_TRUE(main->recordedCommands()->empty());
  EXPECT_EQ(main->displayMaterial()->mainTexture(), main->ChainTexture(ChainImage::Output));
  EXPECT_EQ(Compare(ReadChain(ChainImage::Output), shown).max, 0);
  // A request that changes no stage draws nothing either; a real change draws again.
  main->SetStrengthWithMode(0, "", 0.5f, true);
  ASSERT_TRUE(main->wholeRepaintRequested());
  EXPECT_EQ(DrawsOver(1), 0u);
  main->SetStrengthWithMode(2, "mopi", 0.2f, true);
  EXPECT_GT(DrawsOver(1), 0u);
  EXPECT_EQ(DrawsOver(2), 0u);
}

TEST_F(IDPhotoMainTest, ABrushStrokeReachesTheShownAndTheSavedPicture) {
  Prepare(SyntheticPortrait());
  // All background: the replaced colour everywhere until the brush widens the person.
  const std::string maskPath = OutputPath("background.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(maskPath, vesk::test::SolidImage(64, 64, 0, 0, 0)));
  main->SetBackgroundMaskTexture(maskPath, 64, 64, 0);
  main->SetRenderingParams("mopi,0###1,0000FF,0000FF");
  Frames(2);
  const vesk::Image before = ReadChain(ChainImage::Output);
  const uint8_t* centreBefore = before.pixel(kPortraitSize / 2, kPortraitSize / 2);
  ASSERT_GE(centreBefore[2], 250);
  ASSERT_LE(centreBefore[0], 5);

  using VeskEditEngine::BasicBrush::BasicBrushMode;
  main->SetCurrentBrushMode(BasicBrushMode::Brush, true);
  main->SetBrushSize(BasicBrushMode::Brush, 0.1f);
  for (auto [x, phase] : {std::pair{0.45f, 0}, {0.5f, 1}, {0.55f, 1}, {0.55f, 2}}) {
    FrameWith([this, x = x, phase = phase] { main->OnBrushTouchPositionChanged({x, 0.5f}, phase); });
  }
  Frames(2);
  const vesk::Image after = ReadChain(ChainImage::Output);
  const Difference d = Compare(after, before);
  EXPECT_GT(d.max, 50) << "the stroke does not show";
  // Far from the stroke the background stays.
  const uint8_t* corner = after.pixel(8, 8);
  EXPECT_GE(corner[2], 250);
  EXPECT_LE(corner[0], 5);
  // Then the frames are idle again.
  EXPECT_EQ(DrawsOver(3), 0u);

  // And the saved picture keeps the stroke as foreground: opaque there, cut away far off.
  const std::string path = OutputPath("stroke.png");
  main->RequestFinalTexture(path, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  const auto saved = vesk::ImageFile::Read(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixel(kPortraitSize / 2, kPortraitSize / 2)[3], 255);
  EXPECT_EQ(saved->pixel(8, 8)[3], 0);
}

TEST_F(IDPhotoMainTest, BrushMaskFollowsTheStickerOperations) {
  Prepare(SyntheticPortrait());
  main->UpdateStickerTransformation("", {0.5f, 0.5f}, 0, 1);
  EXPECT_FALSE(main->brushMaskShown());
  main->ShowBrushMask(true);
  main->CancleSticker();
  EXPECT_FALSE(main->brushMaskShown());
  main->UpdateStickerTransformation(OutputPath("no_such_sticker.png"), {0.5f, 0.5f}, 0, 1);
  EXPECT_TRUE(main->brushMaskShown());
  EXPECT_TRUE(main->backgroundRepaintRequested());
}

TEST_F(IDPhotoMainTest, ZeroStrengthsKeepThePreprocessedPicture) {
  std::vector<std::pair<const char*, vesk::Image>> pictures = {{"synthetic", SyntheticPortrait()}};
  if (auto real = RealPortrait()) pictures.emplace_back("real", std::move(*real));
  for (const auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    Prepare(picture);
    const vesk::Image preprocessed = ReadTarget(*source);
    main->SetRenderingParams(
        "mopi,0|meibai,0|jili,0|fuse,0|pifusewen,0|baiya,0|quban,0|hongxuesi,0|youguang,0|gaoguang,0|yinying,0|"
        "liangyan,0|falingwen,0|yuweiwen,0|yandai,0|heiyanquan,0###");
    Frames(2);
    const vesk::Image output = ReadChain(ChainImage::Output);
    vesk::test::WriteForReview(std::string("idphoto_main_zero_strengths_") + name, output);
    const Difference d = Compare(output, preprocessed);
    RecordProperty(std::string("zero_strength_max_") + name, d.max);
    EXPECT_LE(d.max, 1) << "mean " << d.mean;
    // InputTexture holds the retouched picture without background change or sticker.
    EXPECT_LE(Compare(ReadChain(ChainImage::Warped), preprocessed).max, 1);
  }
}

TEST_F(IDPhotoMainTest, GeneralFinalRenderGetsTheEditedPictureWithoutEditingItTwice) {
  Prepare(SyntheticPortrait());
  main->SetRenderingParams("mopi,1|meibai,1###1,0000FF,0000FF");
  Frames(2);
  const vesk::Image edited = ReadChain(ChainImage::Output);
  vesk::RenderTexture dest(kPortraitSize, kPortraitSize);
  dest.Create();
  EXPECT_TRUE(main->OnRequestFinalRenderedTexture(source.get(), &dest));
  EXPECT_EQ(Compare(ReadTarget(dest), edited).max, 0);

  // As the scene controller does next: the result becomes the working image. The chain
  // drawn again from scratch gives the same picture, not the edits applied twice.
  vesk::Graphics::Blit(&dest, source.get());
  Frames(2);
  main->SetRenderingParams("mopi,1|meibai,1###1,0000FF,0000FF");
  ASSERT_GT(DrawsOver(2), 0u);
  EXPECT_LE(Compare(ReadChain(ChainImage::Output), edited).max, 1);
  // A second request draws the same picture.
  vesk::RenderTexture again(kPortraitSize, kPortraitSize);
  again.Create();
  EXPECT_TRUE(main->OnRequestFinalRenderedTexture(source.get(), &again));
  EXPECT_LE(Compare(ReadTarget(again), edited).max, 1);
}

TEST_F(IDPhotoMainTest, CleanupReleasesEverythingItMade) {
  // The graphics layer's own copy material, quad and shader cache are not the component's.
  vesk::Graphics::ReleaseCachedResources();
  const vesk::GraphicsLiveCounts before = vesk::GraphicsLiveObjects();
  Prepare(SyntheticPortrait());
  main->SetRenderingParams("mopi,0.5###1,FF0000,FF0000");
  Frames(2);
  main->RequestFinalTexture(OutputPath("final.png") + "#mopi,0.5#####0", false);
  Frames(2);
  main->Cleanup(true);
  EXPECT_FALSE(main->hasPipeline());
  EXPECT_EQ(main->recordedCommands(), nullptr);
  EXPECT_EQ(main->skinAnalyser(), nullptr);
  Frames(1);
  vesk::Graphics::ReleaseCachedResources();
  vesk::GraphicsLiveCounts after = vesk::GraphicsLiveObjects();
  // The source, the camera target and the face mesh are the test's own.
  after.renderTextures -= 2;
  after.meshes -= int(meshes.size());
  EXPECT_EQ(after, before);

  // A later preparation builds everything anew.
  Prepare(SyntheticPortrait());
  EXPECT_TRUE(main->hasPipeline());
}

TEST_F(IDPhotoMainTest, CleanupCancelsAPendingFirstRenderReport) {
  Prepare(SyntheticPortrait());
  main->SetRenderingParams("###");
  Frames(1);
  main->Cleanup(true);
  Frames(3);
  EXPECT_TRUE(HostCalls("reportInitRendererComplete").empty());
}

}  // namespace
}  // namespace idphoto_test
