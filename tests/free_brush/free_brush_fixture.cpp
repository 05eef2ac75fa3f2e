/*
 * Builds and drives the engine world the free-brush tests run in. SetUp creates a private folder,
 * a runtime with a camera, and the brush component; Prepare then gives that component a picture,
 * which strokes, Final and Preview depend on. Input goes through messages that run inside a frame,
 * and frames advance a clock owned by the fixture. Saving happens on a worker, so strokes end by
 * pumping frames until the component is idle, and TearDown waits for writes before deleting the
 * folder.
 */
#include "free_brush_fixture.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "history/texture_saver.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/app_folders.h"
#include "platform/io/image_file.h"
#include "platform/scene/scene_object.h"

namespace free_brush_test {

vesk::Image GradientPicture(int width, int height) {
  vesk::Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      // Multiplying before dividing matters in integer arithmetic, as x / width alone would be 0.
      // On a 160 pixel wide picture red runs from 30 to 228, away from both limits.
      p[0] = uint8_t(30 + 200 * x / width);
      p[1] = uint8_t(30 + 200 * y / height);
      // The checker's cells are 40 pixels wide and high.
      p[2] = ((x / 40 + y / 40) % 2) ? 200 : 60;
      p[3] = 255;
    }
  }
  return image;
}

std::vector<Point> Line(Point from, Point to, int steps) {
  std::vector<Point> points;
  // Both ends are included. steps must be at least 1, because it is the divisor.
  for (int i = 0; i <= steps; ++i) points.push_back(from + (to - from) * (float(i) / steps));
  return points;
}

void FreeBrushWorld::SetUp() {
  vesk::test::GlTest::SetUp();
  root = std::filesystem::temp_directory_path() /
         ("free_brush_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what an aborted run with the same name may have left.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  vesk::AppFolderConfig folders;
  folders.persistentDataPath = (root / "persistent").string();
  folders.temporaryCachePath = (root / "cache").string();
  folders.streamingAssetsPath = (root / "streaming").string();
  // Set before the component exists, so that the files it saves land under root, where
  // WaitForSaves and TearDown look for them.
  vesk::AppFolders::Configure(folders);

  runtime = std::make_unique<vesk::Runtime>();
  scope.emplace(*runtime);
  // Each frame renders through this hook, which captures the fixture, so the runtime must not run
  // after the fixture is gone.
  runtime->SetRenderHook([this] { vesk::Camera::RenderAll(runtime->scene()); });
  vesk::SceneObject& cameraObject = vesk::SceneObject::Create(runtime->scene(), "ExtensionRenderCamera");
  camera = &cameraObject.AddComponent<vesk::Camera>();
  camera->clearFlags = vesk::CameraClearFlags::Nothing;
  camera->orthographicSize = 5;
  camera->aspect = 1;
  cameraTarget = std::make_unique<vesk::RenderTexture>(4, 4);
  cameraTarget->Create();
  camera->SetTargetTexture(cameraTarget.get());

  vesk::SceneObject* instance =
      VeskEditEngine::Brush::KalBrushControl::Registration().buildTemplate(runtime->scene(), nullptr);
  // A plain pointer into the scene, with no ownership; TearDown clears it before the runtime goes.
  control = instance->GetComponent<VeskEditEngine::Brush::KalBrushControl>();
}

// Order matters: the component is cleaned up while its runtime lives, pending writes finish before
// their folder is removed, and the scope goes before the runtime it refers to. The textures go
// last because the component and camera were given raw pointers to them.
void FreeBrushWorld::TearDown() {
  if (control) control->Cleanup(true);
  control = nullptr;
  VeskEditEngine::Common::TextureSaver::Instance().WaitForWritesUnder(root.string());
  scope.reset();
  runtime.reset();
  picture.reset();
  cameraTarget.reset();
  std::filesystem::remove_all(root);
}

void FreeBrushWorld::Prepare(const vesk::Image& image) {
  vesk::Texture2D source(image.width, image.height);
  // Views the RGBA bytes as four-byte pixels, hence the division by 4.
  source.SetPixels32(std::span(reinterpret_cast<const vesk::Color32*>(image.rgba.data()), image.rgba.size() / 4));
  source.Apply();
  picture = std::make_unique<vesk::RenderTexture>(image.width, image.height);
  picture->Create();
  // Copies the pixels into a render texture owned by the fixture, because the component is given a
  // pointer and the local source dies on return.
  vesk::Graphics::Blit(&source, picture.get());
  bool prepared = false;
  Message([&] {
    // The callback must arrive within this one frame: the check follows directly, and the lambda
    // refers to a local variable.
    control->Prepare(picture.get(), camera, {image.width, image.height}, {image.width, image.height}, {}, {},
                     [&](vesk::Material* m) { prepared = m != nullptr; });
  });
  ASSERT_TRUE(prepared);
}

void FreeBrushWorld::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    // Time moves by a sixtieth of a second per frame whatever the real speed, which keeps
    // time-dependent behaviour repeatable.
    time_ += 1.0 / 60;
    runtime->RunFrame(time_);
  }
}

void FreeBrushWorld::SetBrush(const std::string& para) {
  Message([&] { control->SetBrush(para); });
  Frames(1);  // a bake before the new brush lands at the end of the frame
}

void FreeBrushWorld::Stroke(const std::vector<Point>& points) {
  const float w = float(picture->width()), h = float(picture->height());
  for (size_t i = 0; i < points.size(); ++i) {
    // Phase 0 presses, 1 moves and 3 lifts: thirteen points give one press, eleven moves and one
    // lift. A single point only presses, so a stroke needs at least two.
    const int phase = i == 0 ? 0 : i + 1 == points.size() ? 3 : 1;
    // Touches are fractions of the picture: pixel (20, 60) on 160 x 120 becomes (0.125, 0.5).
    const vesk::Vector2 v{points[i].x / w, points[i].y / h};
    Message([this, v, phase] { control->OnTouchPositionChanged(v, phase); });
  }
  WaitForSaves();
}

void FreeBrushWorld::WaitForSaves() {
  Frames(2);  // the step's picture is taken at the end of the stroke's last frame
  // The worker hands the completion back a moment after the file is written.
  for (int i = 0; i < 2000 && control->IsBusy(); ++i) {
    VeskEditEngine::Common::TextureSaver::Instance().WaitForWritesUnder(root.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
  }
  ASSERT_FALSE(control->IsBusy()) << "a step save never completed";
}

std::string FreeBrushWorld::BrushFolder(const std::string& name,
                                        const std::vector<std::pair<std::string, vesk::Image>>& files) {
  const std::filesystem::path folder = root / "brushes" / name;
  std::filesystem::create_directories(folder);
  for (const auto& [file, image] : files) {
    EXPECT_TRUE(vesk::ImageFile::WritePng((folder / file).string(), image, 1));
  }
  return folder.string();
}

vesk::Image FreeBrushWorld::Read(vesk::RenderTexture& target) const {
  return vesk::test::ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

vesk::Image FreeBrushWorld::Final() {
  vesk::RenderTexture out(picture->width(), picture->height());
  out.Create();
  // Goes through the component's own output call, whereas Preview applies its blend material
  // directly.
  EXPECT_TRUE(control->OnRequestFinalRenderedTexture(picture.get(), &out));
  return Read(out);
}

vesk::Image FreeBrushWorld::Preview() {
  vesk::RenderTexture out(picture->width(), picture->height());
  out.Create();
  vesk::Graphics::Blit(picture.get(), &out, control->blendMaterial());
  return Read(out);
}

}  // namespace free_brush_test
