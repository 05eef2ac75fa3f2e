// RequestFinalRenderedTexture with history recording for a 3000 x 4000 working image, as the
// engine's frame loop runs it: the final picture is drawn, read back, encoded as PNG and
// written as the main history's next file, then reported at screen size. The whole frame is
// set against libpng's own encode of the same pixels at the same settings (zlib level,
// filter, strategy), measured in the same run: the encode is most of the frame.
//
// Second: the zlib level trade-off for those pixels, each level's encode time against
// libpng's at the same settings, and its file size against the raw pixels; -1 is the
// run-length variant (EncodePngFast), which the main history uses.
//
// The recorded file is decoded and checked before timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_message_routes.h"
#include "edit_scene/main_history_png.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_channel.h"
#include "platform/host/host_context.h"
#include "platform/io/app_folders.h"
#include "platform/io/image_codec.h"
#include "platform/io/image_file.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using VeskEditEngine::Message::EditSceneMessageController;

constexpr int kWidth = 3000, kHeight = 4000;
constexpr int kScreenW = 1080, kScreenH = 1920;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A portrait-like picture: smooth gradients and a highlight under sensor-like noise, which
// is what makes photographs expensive to compress.
const vesk::Image& Photo() {
  static const vesk::Image image = [] {
    vesk::Image out{kWidth, kHeight, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4)};
    std::mt19937 random(2024);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float u = float(x) / kWidth, v = float(y) / kHeight;
        const float glow = std::exp(-((u - 0.5f) * (u - 0.5f) + (v - 0.6f) * (v - 0.6f)) * 12.0f);
        const float base[3] = {90 + 120 * v + 40 * glow, 80 + 90 * v + 50 * glow * u,
                               120 - 50 * v + 30 * std::sin(u * 6.0f)};
        uint8_t* p = out.pixel(x, y);
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(base[c] + noise(random), 0.0f, 255.0f));
        p[3] = 255;
      }
    }
    return out;
  }();
  return image;
}

// libpng's encode of `image` into memory with the settings the engine's codec uses for
// `level`: the Up filter below level 7, all filters from 7 on, the filtered strategy; or,
// with `runLength`, level 1 with the Up filter and run-length matching (EncodePngFast).
std::vector<uint8_t> LibpngEncode(const vesk::Image& image, int level, bool runLength) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  out.reserve(image.rgba.size() / 2);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, runLength ? 1 : level);
  png_set_compression_strategy(png, runLength ? Z_RLE : Z_FILTERED);
  png_set_filter(png, 0, level == 0 ? PNG_FILTER_NONE : level < 7 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int y = image.height - 1; y >= 0; --y) png_write_row(png, image.pixel(0, y));  // top row first
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The best of a few runs, as the peer to set each measurement against.
double LibpngSeconds(int level, bool runLength, size_t* bytes = nullptr) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    std::vector<uint8_t> encoded = LibpngEncode(Photo(), level, runLength);
    best = std::min(best, Seconds(start, Clock::now()));
    if (bytes) *bytes = encoded.size();
  }
  return best;
}

class QuietHost final : public vesk::HostChannel {
 public:
  vesk::HostResult Call(std::string_view, std::string_view methodName, std::span<const vesk::HostValue> args) override {
    if (methodName == "onEditImagedSavedSuccess") {
      savedPath = std::get<std::string>(args[0]);
      saved = std::get<bool>(args[1]);
    }
    if (methodName == "onEditCurrentTextureUpdate") ++reports;
    return {};
  }
  void RenderEvent(int32_t) override {}
  std::string savedPath;
  bool saved = false;
  int reports = 0;
};

// The edit scene with a 3000 x 4000 working image and a started main history.
struct FinalRenderScene {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk-bench-final-render";
  QuietHost host;
  vesk::ScopedHostChannel hostScope{&host};
  std::unique_ptr<vesk::RenderTexture> screen;
  std::unique_ptr<vesk::Runtime> runtime = std::make_unique<vesk::Runtime>();
  std::optional<vesk::Runtime::Scope> scope{std::in_place, *runtime};
  EditSceneMessageController* controller = nullptr;
  std::unique_ptr<vesk::Texture2D> source;
  double now = 1;

  FinalRenderScene() {
    VeskEditEngine::VeskLogger::LogEnabled = false;
    std::filesystem::remove_all(folder);
    vesk::AppFolders::Configure({(folder / "persistent").string(), (folder / "cache").string(),
                                 (folder / "streaming").string()});
    runtime->SetScreenSize(kScreenW, kScreenH);
    vesk::Graphics::SetScreenSize(kScreenW, kScreenH);
    screen = std::make_unique<vesk::RenderTexture>(kScreenW, kScreenH);
    screen->Create();
    vesk::Graphics::SetScreenTarget(screen.get());
    runtime->SetRenderHook([this] { vesk::Camera::RenderAll(runtime->scene()); });
    runtime->SetAfterFrameHook([] { vesk::RenderTexture::TickTemporaryPool(); });
    vesk::SceneObject& root = vesk::SceneObject::Create(runtime->scene(), "EditEngine");
    controller = &VeskEditEngine::Message::EditSceneBuilder::Build(root);
    VeskEditEngine::Message::RegisterEditSceneMessageRoutes(runtime->router(), *controller);
    runtime->scene().Start();
    controller->Preload();

    source = std::make_unique<vesk::Texture2D>(kWidth, kHeight);
    source->LoadRawTextureData(Photo().rgba);
    source->Apply();
    Send("SetEditSourceTexture",
         std::to_string(source->nativeTextureId()) + "," + std::to_string(kWidth) + "," + std::to_string(kHeight));
    for (int i = 0; i < 4; ++i) Frame();
    Send("InitializeStep");
  }
  ~FinalRenderScene() {
    controller->CleanUp();
    scope.reset();
    {
      vesk::Runtime::Scope last(*runtime);
      runtime.reset();
    }
    vesk::Graphics::SetScreenTarget(nullptr);
    screen.reset();
    source.reset();
    vesk::AppFolders::Configure({});
    std::filesystem::remove_all(folder);
    VeskEditEngine::VeskLogger::LogEnabled = true;
  }
  void Send(const std::string& method, std::optional<std::string> argument = std::string()) {
    runtime->PostMessage(VeskEditEngine::Message::kEditSceneMessageControllerObject, method, std::move(argument));
    Frame();
  }
  void Frame() {
    now += 1.0 / 60;
    runtime->RunFrame(now);
  }
};

void BM_FinalRenderWithHistory(benchmark::State& state) {
  auto context = vesk::gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  FinalRenderScene scene;
  // Checked first: the frame records a file holding the picture, and reports it.
  scene.Send("RequestFinalRenderedTexture", "1");
  std::optional<vesk::Image> written = vesk::ImageFile::Read(scene.host.savedPath);
  if (!scene.host.saved || scene.host.reports != 1 || !written || written->width != kWidth ||
      !std::equal(written->rgba.begin(), written->rgba.end(), Photo().rgba.begin())) {
    state.SkipWithError("the recorded history picture is not the working image");
    return;
  }
  size_t libpngBytes = 0;
  const double peer = LibpngSeconds(VeskEditEngine::Message::kMainHistoryPngZlibLevel,
                                    VeskEditEngine::Message::kMainHistoryPngRunLength, &libpngBytes);

  double total = 0;
  int frames = 0;
  for (auto _ : state) {
    scene.runtime->PostMessage(VeskEditEngine::Message::kEditSceneMessageControllerObject,
                               "RequestFinalRenderedTexture", std::string("1"));
    const auto start = Clock::now();
    scene.Frame();
    vesk::Graphics::Finish();
    const double seconds = Seconds(start, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
    ++frames;
  }
  const double frame = total / frames;
  state.counters["frame_ms"] = frame * 1e3;
  state.counters["libpng_encode_ms"] = peer * 1e3;
  state.counters["ratio_vs_libpng_encode"] = frame / peer;
  state.counters["file_MB"] = double(std::filesystem::file_size(scene.host.savedPath)) / 1e6;
  state.counters["libpng_file_MB"] = double(libpngBytes) / 1e6;
}
BENCHMARK(BM_FinalRenderWithHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The level trade-off on the same pixels: our encode at each zlib level (and the
// run-length variant, as -1) against libpng at that level, and the file against raw RGBA.
void BM_HistoryPngLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const vesk::Image& image = Photo();
  size_t bytes = 0;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<uint8_t> encoded = level < 0 ? vesk::EncodePngFast(image) : vesk::EncodePng(image, level);
    const double seconds = Seconds(start, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  const double peer = LibpngSeconds(level < 0 ? 1 : level, level < 0);
  state.counters["encode_ms"] = total / runs * 1e3;
  state.counters["ratio_vs_libpng_same_level"] = (total / runs) / peer;
  state.counters["size_vs_raw"] = double(bytes) / double(image.rgba.size());
  state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_HistoryPngLevel)
    ->Arg(-1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
