// The mask brush: strokes into the brush mask, its steps and their files, passes, and the
// effect on the preview and the saved picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "brush/kal_brush.h"
#include "id_photo/chain_image.h"
#include "platform/graphics/mesh.h"
#include "platform/scene/scene_object.h"
#include "id_photo/id_photo_mask_brush.h"
#include "main_test_fixture.h"
#include "platform/io/app_folders.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

namespace idphoto_test {
namespace {

using VeskEditEngine::BasicBrush::BasicBrushMode;
using VeskEditEngine::IDPhoto::ChainImage;
namespace fs = std::filesystem;

constexpr int kDown = 0, kMove = 1, kUp = 2;

class MaskBrushTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    folders_ = vesk::AppFolders::Current();
    vesk::AppFolders::Configure({tempDir + "/persistent", tempDir + "/cache", tempDir + "/streaming"});
  }
  void TearDown() override {
    ComponentFixture::TearDown();
    vesk::AppFolders::Configure(folders_);
  }

  // Prepared on the synthetic portrait (512 x 512: a 400 x 400 brush mask), painting
  // `mode` with 28 px (in the mask) strokes.
  void Start(BasicBrushMode mode = BasicBrushMode::Brush) {
    Prepare(SyntheticPortrait());
    ASSERT_TRUE(main->maskBrushState());
    Enter(mode);
    main->SetBrushSize(mode, 0.05f);
  }
  void Enter(BasicBrushMode mode) { main->SetCurrentBrushMode(mode, true); }

  // One host touch inside a frame, as the message would arrive.
  void Touch(vesk::Vector2 point, int phase) {
    runtime->mainThread().Post([=, this] { main->OnBrushTouchPositionChanged(point, phase); });
    Frames(1);
  }
  // Down at the first point, moves through the rest, up at the last.
  void Stroke(std::vector<vesk::Vector2> points) {
    for (size_t i = 0; i < points.size(); ++i) Touch(points[i], i == 0 ? kDown : kMove);
    Touch(points.back(), kUp);
  }
  void HorizontalStroke(float y, float x0 = 0.2f, float x1 = 0.8f) {
    std::vector<vesk::Vector2> points;
    for (int i = 0; i <= 12; ++i) points.push_back({x0 + (x1 - x0) * i / 12, y});
    Stroke(points);
  }
  // Until every step's file has been written and its save reported on the main thread.
  void AwaitSaved() {
    Frames(1);  // saves start at the end of the frame that ended a stroke
    runtime->worker().WaitAll();
    Frames(1);  // completions arrive in the next frame
  }

  const VeskEditEngine::IDPhoto::IDPhotoMaskBrush& brush() { return *main->maskBrushState(); }
  vesk::Image Mask() { return ReadTarget(*main->brushMask()); }
  static int RedAt(const vesk::Image& image, float x, float y) {
    return image.pixel(int(x * image.width), int(y * image.height))[0];
  }
  static bool AllBlack(const vesk::Image& image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
      if (image.rgba[i] != 0) return false;
    }
    return true;
  }
  vesk::Image ChainPicture(ChainImage image) {
    auto* target = dynamic_cast<vesk::RenderTexture*>(main->ChainTexture(image));
    return target ? ReadTarget(*target) : vesk::Image{};
  }
  bool MaskFileExists(const std::string& name) { return fs::exists(brush().cacheFolderPath() + name); }
  int ReportsSoFar() const { return int(HostCalls("reportTavoStepManagerState").size()); }

 private:
  vesk::AppFolderConfig folders_;
};

TEST_F(MaskBrushTest, AStrokePaintsRedAndBecomesAStepThatUndoAndRedoRestoreExactly) {
  Start();
  const vesk::Image empty = Mask();
  ASSERT_TRUE(AllBlack(empty));
  ASSERT_EQ(main->brushMask()->width(), 400);
  ASSERT_EQ(main->brushMask()->height(), 400);

  HorizontalStroke(0.5f);
  const vesk::Image painted = Mask();
  EXPECT_GT(RedAt(painted, 0.5f, 0.5f), 250) << "solid in the middle of the stroke";
  EXPECT_EQ(RedAt(painted, 0.5f, 0.6f), 0) << "nothing 40 px away";
  // The soft stamp: part-covered rows between the solid middle and the untouched mask.
  int soft = 0;
  for (int dy = 0; dy < 20; ++dy) {
    const int r = painted.pixel(200, 200 + dy)[0];
    if (r > 10 && r < 245) ++soft;
  }
  EXPECT_GE(soft, 3);

  ASSERT_EQ(brush().stepCount(), 2);
  EXPECT_TRUE(main->CanMovePrevious());
  EXPECT_FALSE(main->CanMoveNext());
  AwaitSaved();
  const std::string file = brush().stepMaskPaths()[1];
  EXPECT_EQ(file, "edit_brush_mask_1");
  EXPECT_TRUE(MaskFileExists(file));

  main->MovePrevious();
  EXPECT_TRUE(AllBlack(Mask()));
  main->MoveNext();
  EXPECT_EQ(Mask().rgba, painted.rgba) << "the mask comes back byte for byte";
  if (HasFailure()) vesk::test::WriteForReview("mask_brush_stroke", painted);
}

TEST_F(MaskBrushTest, ANewStrokeAfterUndoReplacesTheRedoTail) {
  Start();
  HorizontalStroke(0.3f);
  HorizontalStroke(0.5f);
  AwaitSaved();
  main->MovePrevious();
  EXPECT_EQ(RedAt(Mask(), 0.5f, 0.5f), 0);
  HorizontalStroke(0.7f);
  AwaitSaved();
  const auto paths = brush().stepMaskPaths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(brush().stepIndex(), 2);
  EXPECT_EQ(paths[0], "Init");
  EXPECT_NE(paths[1], paths[2]);
  EXPECT_FALSE(MaskFileExists("edit_brush_mask_2")) << "the dropped step took its file along";
  const vesk::Image mask = Mask();
  EXPECT_GT(RedAt(mask, 0.5f, 0.3f), 250);
  EXPECT_EQ(RedAt(mask, 0.5f, 0.5f), 0);
  EXPECT_GT(RedAt(mask, 0.5f, 0.7f), 250);
}

TEST_F(MaskBrushTest, StrokesAndUndoArrivingInOneFrameKeepTheirOwnMasks) {
  Start();
  // A host may deliver a whole quick stroke, the next one and an undo between two frames.
  auto stroke = [this](float y) {
    for (int i = 0; i <= 8; ++i) main->OnBrushTouchPositionChanged({0.2f + 0.075f * i, y}, i == 0 ? kDown : kMove);
    main->OnBrushTouchPositionChanged({0.8f, y}, kUp);
  };
  runtime->mainThread().Post([&] {
    stroke(0.3f);
    stroke(0.7f);
  });
  Frames(1);
  AwaitSaved();
  ASSERT_EQ(brush().stepCount(), 3);
  runtime->mainThread().Post([&] { main->MovePrevious(); });
  Frames(1);
  vesk::Image first = Mask();
  EXPECT_GT(RedAt(first, 0.5f, 0.3f), 250);
  EXPECT_EQ(RedAt(first, 0.5f, 0.7f), 0) << "the second stroke is not in the first one's step";

  // A stroke and its undo in one frame: the undo wins, whatever the camera draws later.
  runtime->mainThread().Post([&] {
    main->MoveNext();
    stroke(0.5f);
    main->MovePrevious();
  });
  Frames(2);
  const vesk::Image undone = Mask();
  EXPECT_EQ(RedAt(undone, 0.5f, 0.5f), 0);
  EXPECT_GT(RedAt(undone, 0.5f, 0.7f), 250);
}

TEST_F(MaskBrushTest, AtMostFiftyStepsWithDistinctFilesForEveryKeptStep) {
  Start();
  for (int i = 0; i < 53; ++i) Stroke({{0.1f + 0.015f * i, 0.2f}, {0.1f + 0.015f * i, 0.8f}});
  AwaitSaved();
  EXPECT_EQ(brush().stepCount(), 50);
  EXPECT_EQ(brush().stepIndex(), 49);
  const auto paths = brush().stepMaskPaths();
  const std::set<std::string> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), paths.size());
  for (const std::string& p : paths) EXPECT_TRUE(MaskFileExists(p)) << p;
  // Four oldest steps (the empty one among them) are gone with their files.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(brush().cacheFolderPath())) ++files;
  EXPECT_EQ(files, 50u);

  // Undo all the way back reaches the oldest kept stroke, which still shows.
  while (main->CanMovePrevious()) main->MovePrevious();
  EXPECT_EQ(brush().stepIndex(), 0);
  const vesk::Image oldest = Mask();
  EXPECT_GT(RedAt(oldest, 0.1f + 0.015f * 3, 0.5f), 200);
  EXPECT_EQ(RedAt(oldest, 0.1f + 0.015f * 8, 0.5f), 0);
}

TEST_F(MaskBrushTest, DiscardingAPassRestoresItsStartAndConfirmingKeepsIt) {
  Start();
  HorizontalStroke(0.2f);
  main->ResetBrushMaskToNormalState(true);  // confirm the first pass
  AwaitSaved();
  const vesk::Image start = Mask();

  Enter(BasicBrushMode::Brush);
  for (float y : {0.4f, 0.6f, 0.8f}) HorizontalStroke(y);
  Frames(1);
  ASSERT_FALSE(main->backgroundRepaintRequested());
  main->ResetBrushMaskToNormalState(false);
  EXPECT_EQ(Mask().rgba, start.rgba);
  EXPECT_EQ(brush().stepCount(), 2);
  EXPECT_FALSE(main->CanMoveNext());
  EXPECT_TRUE(main->backgroundRepaintRequested());
  const auto reports = HostCalls("reportTavoStepManagerState");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().args, (std::vector<vesk::HostValue>{vesk::HostValue(true), vesk::HostValue(false)}));

  // Confirming drops a redo tail.
  Enter(BasicBrushMode::Brush);
  HorizontalStroke(0.5f);
  main->MovePrevious();
  main->ResetBrushMaskToNormalState(true);
  EXPECT_EQ(brush().stepCount(), 2);
}

TEST_F(MaskBrushTest, ErasingRemovesPaintAndClearBrushEmptiesEverything) {
  Start();
  HorizontalStroke(0.5f);
  Enter(BasicBrushMode::Erasing);
  main->SetBrushSize(BasicBrushMode::Erasing, 0.05f);
  Stroke({{0.5f, 0.3f}, {0.5f, 0.5f}, {0.5f, 0.7f}});
  const vesk::Image mask = Mask();
  EXPECT_EQ(RedAt(mask, 0.5f, 0.5f), 0) << "erased across the stroke";
  EXPECT_GT(RedAt(mask, 0.3f, 0.5f), 250) << "kept beside the eraser";
  EXPECT_EQ(brush().stepCount(), 3);

  const int reports = ReportsSoFar();
  main->ClearBrush();
  EXPECT_TRUE(AllBlack(Mask()));
  EXPECT_EQ(brush().stepCount(), 1);
  EXPECT_FALSE(main->CanMovePrevious());
  EXPECT_EQ(ReportsSoFar(), reports);
}

TEST_F(MaskBrushTest, BadInputIsLoggedAndChangesNothing) {
  Start();
  vesk::test::LogCapture log;
  // Off the canvas or not a number: nothing drawn, nothing recorded.
  for (vesk::Vector2 p : {vesk::Vector2{1.5f, 0.5f}, vesk::Vector2{-0.1f, 0.5f}, vesk::Vector2{NAN, 0.5f},
                          vesk::Vector2{0.5f, INFINITY}}) {
    Touch(p, kDown);
    Touch(p, kMove);
  }
  EXPECT_EQ(log.count("is off the canvas; ignored"), 8u);
  EXPECT_TRUE(AllBlack(Mask()));
  EXPECT_EQ(brush().stepCount(), 1);

  // Brush sizes that make no sense keep the size; another mode's size is not ours.
  for (float size : {0.0f, -1.0f, 1e9f, NAN, INFINITY}) main->SetBrushSize(BasicBrushMode::Brush, size);
  EXPECT_EQ(log.count("refused (0 < size <= 4 of the canvas width); the size stays"), 5u);
  main->SetBrushSize(BasicBrushMode::Erasing, 0.4f);
  main->SetBrushEffectIntensity(NAN);
  EXPECT_EQ(main->stages().ColorBrush->BrushSizeNormalized, 0.05f * 1.4f);

  // A phase the host does not use starts a stroke; a stroke lifted off the canvas still ends.
  Touch({0.3f, 0.5f}, 5);
  Touch({0.6f, 0.5f}, kMove);
  Touch({1.4f, 0.5f}, kUp);
  EXPECT_EQ(brush().stepCount(), 2);
  EXPECT_GT(RedAt(Mask(), 0.45f, 0.5f), 250);

  // Outside a brush mode touches only log.
  main->SetCurrentBrushMode(BasicBrushMode::Waiting, false);
  Stroke({{0.5f, 0.2f}, {0.5f, 0.8f}});
  EXPECT_TRUE(log.contains("[注意]   当前笔刷模式为None，不会触发涂抹功能"));
  EXPECT_EQ(brush().stepCount(), 2);
}

TEST_F(MaskBrushTest, AStepWhoseFileCannotBeWrittenKeepsInitAndTheHostIsAnswered) {
  Start();
  // The cache folder turns into a file: every write into it fails.
  std::string folder = brush().cacheFolderPath();
  fs::remove_all(folder);
  folder.pop_back();  // the trailing '/'
  std::ofstream(folder) << "x";
  vesk::test::LogCapture log;
  const int reports = ReportsSoFar();
  HorizontalStroke(0.5f);
  AwaitSaved();
  EXPECT_EQ(brush().stepMaskPaths(), (std::vector<std::string>{"Init", "Init"}));
  EXPECT_GT(ReportsSoFar(), reports);
  EXPECT_TRUE(log.contains("was not saved; its step shows an empty mask"));
  // Undo and redo still move; the unsaved step shows an empty mask.
  main->MovePrevious();
  main->MoveNext();
  EXPECT_TRUE(AllBlack(Mask()));
}

TEST_F(MaskBrushTest, WithoutItsStampImageTheBrushDrawsNothing) {
  vesk::test::LogCapture log;
  // A mask brush of its own whose loader finds no stamp image.
  auto& engine = vesk::SceneObject::Create(runtime->scene(), "Brush").AddComponent<VeskEditEngine::Brush::KalBrush>();
  engine.BrushDefaultMesh = std::shared_ptr<vesk::Mesh>(vesk::Mesh::CreateQuad());
  int changes = 0;
  VeskEditEngine::IDPhoto::IDPhotoMaskBrush lonely(engine, [&] { ++changes; });
  cameraTarget = std::make_unique<vesk::RenderTexture>(4, 4);
  camera->SetTargetTexture(cameraTarget.get());
  ASSERT_TRUE(lonely.Prepare({512, 512}, camera, [](std::string_view) { return nullptr; }));
  EXPECT_TRUE(log.contains("the stamp image Common/Textures/Brush/brush_tex_soft is missing"));
  lonely.SetCurrentBrushMode(BasicBrushMode::Brush, true);
  lonely.SetBrushSize(BasicBrushMode::Brush, 0.05f);
  for (int i = 0; i <= 6; ++i) {
    runtime->mainThread().Post([&, i] { lonely.OnBrushTouchPositionChanged({0.2f + 0.1f * i, 0.5f}, i == 0 ? kDown : kMove); });
    Frames(1);
  }
  lonely.OnBrushTouchPositionChanged({0.8f, 0.5f}, kUp);
  EXPECT_TRUE(AllBlack(ReadTarget(*lonely.BrushMask())));
  EXPECT_EQ(lonely.stepCount(), 1);
  EXPECT_EQ(changes, 0);
  lonely.Cleanup();
}

// Left half person (white), right half background (black).
vesk::Image HalfMask(int width, int height) {
  vesk::Image mask{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 255)};
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) std::fill_n(mask.pixel(x, y), 3, uint8_t{0});
  }
  return mask;
}

// On the sample portrait with a person mask that keeps only its left half, on blue: the
// brush adds the person back on the right, the eraser takes it away again, in the preview
// and in the saved PNG, and undo gives back the same file.
TEST_F(MaskBrushTest, BrushAndEraserReachThePreviewAndTheSavedPicture) {
  const std::optional<vesk::Image> portrait = RealPortrait();
  if (!portrait) GTEST_SKIP() << "no sample portrait (scripts/fetch_sample.sh)";
  Prepare(*portrait);
  const std::string maskPath = OutputPath("mask.png");
  ASSERT_TRUE(vesk::ImageFile::WritePng(maskPath, HalfMask(128, 128)));
  main->SetBackgroundMaskTexture(maskPath, 128, 128, 0);
  const std::string params = "mopi,0###1,0000FF,0000FF";
  main->SetRenderingParams(params);
  Frames(2);
  const vesk::Image picture = ChainPicture(ChainImage::Warped);

  size_t saves = 0;
  auto save = [&](const std::string& name) {
    const std::string path = OutputPath(name);
    main->RequestFinalTexture(path + "#" + params + "##1", false);
    Frames(1);
    runtime->worker().WaitAll();
    EXPECT_TRUE(FramesUntil("onEditImagedSavedSuccess", ++saves)) << name;
    // Back to the live preview, as the app does after a save.
    main->ResetToPreviewTexture(params + "##1");
    Frames(2);
    std::optional<vesk::Image> image = vesk::ImageFile::Read(path);
    EXPECT_TRUE(image) << name;
    if (image) vesk::test::WriteForReview("mask_brush_" + name, *image);
    return image ? *image : vesk::Image{};
  };
  auto isPicture = [&](const vesk::Image& image, float x, float y) {
    const uint8_t* p = image.pixel(int(x * image.width), int(y * image.height));
    const uint8_t* o = picture.pixel(int(x * picture.width), int(y * picture.height));
    return std::abs(p[0] - o[0]) <= 2 && std::abs(p[1] - o[1]) <= 2 && std::abs(p[2] - o[2]) <= 2;
  };
  auto isBlue = [](const vesk::Image& image, float x, float y) {
    const uint8_t* p = image.pixel(int(x * image.width), int(y * image.height));
    return p[0] <= 3 && p[1] <= 3 && p[2] >= 252;
  };
  auto alpha = [](const vesk::Image& image, float x, float y) {
    return int(image.pixel(int(x * image.width), int(y * image.height))[3]);
  };

  const vesk::Image before = save("before.png");
  ASSERT_TRUE(isBlue(before, 0.75f, 0.5f));
  ASSERT_EQ(alpha(before, 0.75f, 0.5f), 0);

  Enter(BasicBrushMode::Brush);
  main->SetBrushSize(BasicBrushMode::Brush, 0.05f);
  HorizontalStroke(0.5f, 0.6f, 0.9f);
  Frames(2);
  const vesk::Image preview = ChainPicture(ChainImage::Output);
  EXPECT_TRUE(isPicture(preview, 0.75f, 0.5f)) << "the person is back under the stroke";
  EXPECT_TRUE(isBlue(preview, 0.75f, 0.65f)) << "and only there";

  const vesk::Image one = save("one.png");
  EXPECT_TRUE(isPicture(one, 0.75f, 0.5f));
  EXPECT_EQ(alpha(one, 0.75f, 0.5f), 255);
  EXPECT_TRUE(isBlue(one, 0.75f, 0.65f));
  EXPECT_EQ(alpha(one, 0.75f, 0.65f), 0);
  // The soft rim: partly covered rows between the stroke's middle and the background.
  int soft = 0;
  for (int y = one.height / 2; y < one.height * 0.6; ++y) {
    const int a = one.pixel(int(0.75f * one.width), y)[3];
    if (a > 10 && a < 245) ++soft;
  }
  EXPECT_GE(soft, 3);
  AwaitSaved();

  Enter(BasicBrushMode::Erasing);
  main->SetBrushSize(BasicBrushMode::Erasing, 0.05f);
  Stroke({{0.75f, 0.4f}, {0.75f, 0.5f}, {0.75f, 0.6f}});
  Frames(2);
  EXPECT_TRUE(isBlue(ChainPicture(ChainImage::Output), 0.75f, 0.5f)) << "erased in the preview";
  const vesk::Image two = save("two.png");
  EXPECT_TRUE(isBlue(two, 0.75f, 0.5f));
  EXPECT_EQ(alpha(two, 0.75f, 0.5f), 0);
  EXPECT_TRUE(isPicture(two, 0.65f, 0.5f)) << "the rest of the stroke stays";
  EXPECT_TRUE(isPicture(two, 0.25f, 0.5f)) << "the person mask itself is not the brush's";
  AwaitSaved();

  main->MovePrevious();
  save("undo.png");
  EXPECT_EQ(vesk::FileSystem::ReadFile(OutputPath("undo.png")), vesk::FileSystem::ReadFile(OutputPath("one.png")))
      << "undo gives back the saved picture byte for byte";
}

}  // namespace
}  // namespace idphoto_test
