// The free-brush component on a 1024 x 768 picture, on the real GL path.
//
//   BM_Stroke/<type>: one 200-point stroke of each brush type (one touch per frame, the
//     frames' stamps drawn and finished), reported as a ratio to one full-target copy of the
//     picture (a blit and a glFinish) measured in the same run. The stroke must change the
//     picture, so a path that draws nothing fails.
//   BM_StepSaveAndUndo: a step save (composition, read-back, PNG encoding, the worker's
//     write and its completion) and the undo that reads it back, as a ratio to the PNG codec
//     alone encoding the same pixels. The undo must give back the saved picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "brush/control/kal_brush_control.h"
#include "brush_images.h"
#include "history/texture_files.h"
#include "history/texture_saver.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/app_folders.h"
#include "platform/io/image_codec.h"
#include "platform/io/image_file.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace {

using namespace vesk;
using VeskEditEngine::Brush::KalBrushControl;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1024, kHeight = 768;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const std::filesystem::path& Root() {
  static const std::filesystem::path root = std::filesystem::temp_directory_path() / "vesk-bench-free-brush";
  return root;
}

// One brush text per type; the image folders are written once from the brush generator.
std::vector<std::string> BrushTexts() {
  const std::filesystem::path b = Root() / "brushes";
  std::filesystem::create_directories(b);
  auto write = [&](const char* name, const Image& image) { ImageFile::WritePng((b / name).string(), image, 1); };
  write("b0.png", brushes::BristleStamp(1));
  write("b1.png", brushes::BristleStamp(2));
  write("s0.png", brushes::PastoseStamp(3));
  write("a0.png", brushes::PastoseAlpha(3));
  write("s1.png", brushes::PastoseStamp(4));
  write("a1.png", brushes::PastoseAlpha(4));
  write("star.png", brushes::Sprite(0));
  write("heart.png", brushes::Sprite(1));
  write("stripes.png", brushes::MaskTexture());
  write("nib.png", brushes::PenNib());
  const std::string f = "|resourceFolderPath=" + b.string();
  return {
      "brushSourceType=10|resourceChildPath=b0.png,b1.png" + f,
      "brushSourceType=11|resourceChildPath=b0.png,b1.png" + f,
      "brushSourceType=12|resourceChildPath=s0.png,a0.png,s1.png,a1.png" + f,
      "brushSourceType=13|resourceChildPath=s0.png,a0.png,s1.png,a1.png" + f,
      "brushSourceType=101|brushColor=ff0000" + f,
      "brushSourceType=102|brushColor=ffffff|paintIntervalRatio=0.1" + f,
      "brushSourceType=103|brushColor=2040ff" + f,
      "brushSourceType=104" + f,
      "brushSourceType=105|brushBlendMode=3|resourceChildPath=stripes.png" + f,
      "brushSourceType=106|enableRotate=0|resourceChildPath=star.png,heart.png" + f,
      "brushSourceType=107|brushColor=202080|resourceChildPath=nib.png" + f,
  };
}

// The component prepared on a gradient picture, with its own camera and a controlled clock.
struct World {
  RecordingHostChannel host;
  ScopedHostChannel hostScope{&host};
  Runtime runtime;
  Runtime::Scope runtimeScope{runtime};
  Camera* camera = nullptr;
  RenderTexture cameraTarget{4, 4};
  RenderTexture picture{kWidth, kHeight};
  Texture2D source{kWidth, kHeight};
  KalBrushControl* control = nullptr;
  double time = 0;

  World() {
    AppFolderConfig folders;
    folders.persistentDataPath = (Root() / "persistent").string();
    folders.temporaryCachePath = (Root() / "cache").string();
    folders.streamingAssetsPath = (Root() / "streaming").string();
    AppFolders::Configure(folders);
    runtime.SetRenderHook([this] { Camera::RenderAll(runtime.scene()); });
    SceneObject& cameraObject = SceneObject::Create(runtime.scene(), "Camera");
    camera = &cameraObject.AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::Nothing;
    cameraTarget.Create();
    camera->SetTargetTexture(&cameraTarget);
    std::vector<Color32> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        pixels[size_t(y) * kWidth + x] = {uint8_t(x * 255 / kWidth), uint8_t(y * 255 / kHeight), 128, 255};
      }
    }
    source.SetPixels32(pixels);
    source.Apply();
    picture.Create();
    Graphics::Blit(&source, &picture);
    control = KalBrushControl::Registration()
                  .buildTemplate(runtime.scene(), nullptr)
                  ->GetComponent<KalBrushControl>();
    control->Prepare(&picture, camera, {kWidth, kHeight}, {kWidth, kHeight}, {}, {}, {});
    control->SetBrushSize(VeskEditEngine::BasicBrush::BasicBrushMode::Brush, 0.04f);
  }
  ~World() { control->Cleanup(true); }

  void Frame() {
    time += 1.0 / 60;
    runtime.RunFrame(time);
  }
  void WaitForSave() {
    for (int i = 0; i < 5000 && control->IsBusy(); ++i) {
      VeskEditEngine::Common::TextureSaver::Instance().WaitForWritesUnder(Root().string());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      Frame();
    }
  }
  // A 200-point wave across the picture, one touch per frame; the stroke's step is saved
  // outside the timed part.
  double Stroke(int n) {
    const auto start = Clock::now();
    for (int i = 0; i < 200; ++i) {
      const float t = i / 199.0f;
      const Vector2 v{0.1f + 0.8f * t, 0.5f + 0.15f * std::sin(t * 12.0f + n)};
      runtime.mainThread().Post([this, v, i] { control->OnTouchPositionChanged(v, i == 0 ? 0 : i == 199 ? 3 : 1); });
      Frame();
    }
    Graphics::Finish();
    const double seconds = Seconds(start, Clock::now());
    Frame();
    WaitForSave();
    return seconds;
  }
  Image Composed() {
    RenderTexture out(kWidth, kHeight);
    out.Create();
    control->OnRequestFinalRenderedTexture(&picture, &out);
    const std::unique_ptr<Texture2D> texture = VeskEditEngine::Common::TextureFiles::ReadBack(out);
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    const auto raw = texture->GetRawTextureData();
    image.rgba.assign(raw.begin(), raw.end());
    return image;
  }
};

void BM_Stroke(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::vector<std::string> texts = BrushTexts();
  const std::string& text = texts[size_t(state.range(0))];
  state.SetLabel(text.substr(0, text.find('|')));
  {
    World world;
    world.control->SetBrush(text);
    world.Frame();
    world.Frame();
    const Image before = world.Composed();
    RenderTexture copy(kWidth, kHeight);
    copy.Create();
    double strokes = 0, copies = 0;
    int n = 0;
    for (auto _ : state) {
      const double stroke = world.Stroke(n++);
      const auto start = Clock::now();
      Graphics::Blit(&world.picture, &copy);
      Graphics::Finish();
      const double blit = Seconds(start, Clock::now());
      state.SetIterationTime(stroke);
      strokes += stroke;
      copies += blit;
    }
    if (world.Composed().rgba == before.rgba) state.SkipWithError("the strokes changed nothing");
    state.counters["ratio_to_copy"] = copies > 0 ? strokes / copies : 0;
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_Stroke)->DenseRange(0, 10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StepSaveAndUndo(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    World world;
    world.control->SetBrush(BrushTexts()[4]);
    world.Frame();
    world.Stroke(0);  // something to undo to
    const Image base = world.Composed();
    double steps = 0, codec = 0;
    bool exact = true;
    int n = 1;
    for (auto _ : state) {
      // A stroke outside the timing, then its save (taken at the end of the last frame)
      // and the undo.
      for (int i = 0; i < 3; ++i) {
        const Vector2 v{0.2f + 0.2f * i, 0.1f + 0.05f * (n % 10)};
        world.runtime.mainThread().Post([&world, v, i] { world.control->OnTouchPositionChanged(v, i == 0 ? 0 : i == 2 ? 3 : 1); });
        if (i < 2) world.Frame();
      }
      ++n;
      const auto start = Clock::now();
      world.Frame();
      world.WaitForSave();
      world.runtime.mainThread().Post([&world] { world.control->MovePrevious(); });
      world.Frame();
      Graphics::Finish();
      const double step = Seconds(start, Clock::now());
      const Image undone = world.Composed();
      exact = exact && undone.rgba == base.rgba;
      const auto codecStart = Clock::now();
      benchmark::DoNotOptimize(EncodePngFast(undone));
      codec += Seconds(codecStart, Clock::now());
      state.SetIterationTime(step);
      steps += step;
    }
    if (!exact) state.SkipWithError("the undo did not give back the saved picture");
    state.counters["ratio_to_png_codec"] = codec > 0 ? steps / codec : 0;
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_StepSaveAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
