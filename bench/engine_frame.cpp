// An idle frame of a whole engine (a prepared ID-photo session on a 3000 x 4000 picture,
// nothing changed since) against one copy of the engine's 1080 x 1920 screen target,
// each finished on the GPU; the copy is measured in the same run. With two engines, each
// on its own context, the engines take turns frame by frame, so the figure includes
// switching contexts and graphics state. After timing, the view must still show the
// picture it showed before, so an engine that stopped drawing fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/egl_context.h"
#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/objects.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image_file.h"
#include "platform/log/log.h"
#include "vesk/vesk_engine.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kScreenWidth = 1080, kScreenHeight = 1920;
constexpr int kPictureWidth = 3000, kPictureHeight = 4000;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Median time of one finished copy of a screen-sized target, on a context of its own.
double CopySeconds() {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) return 0;
  std::vector<double> times;
  {
    RenderTexture from(kScreenWidth, kScreenHeight), to(kScreenWidth, kScreenHeight);
    Graphics::Blit(&from, &to);
    Graphics::Finish();
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      Graphics::Blit(&from, &to);
      Graphics::Finish();
      times.push_back(Seconds(start, Clock::now()));
    }
    RenderTexture::SetActive(nullptr);
    Graphics::ReleaseCachedResources();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The host methods an engine has called.
struct CallLog {
  std::vector<std::string> methods;
  static int Call(void* user, const char*, const char* method, const vesk_host_value*, size_t, vesk_host_result*) {
    static_cast<CallLog*>(user)->methods.emplace_back(method);
    return VESK_HOST_OK;
  }
  static void Event(void*, int32_t) {}
  bool heard(const char* method) const { return std::find(methods.begin(), methods.end(), method) != methods.end(); }
};

// One engine with the ID-photo component prepared on `picture` and its first render done
// (editor mode: the engine brings its sample face).
struct PreparedEngine {
  CallLog calls;
  vesk_engine* engine = nullptr;
  double time = 0;

  PreparedEngine(const std::string& picture, const fs::path& folder) {
    const std::string persistent = (folder / "persistent").string(), cache = (folder / "cache").string();
    vesk_config config;
    vesk_config_init(&config);
    config.desktop_editor = 1;
    config.persistent_data_dir = persistent.c_str();
    config.temporary_cache_dir = cache.c_str();
    const vesk_host_channel channel{&calls, &CallLog::Call, &CallLog::Event};
    engine = vesk_engine_create(&config, &channel);
    if (engine == nullptr) return;
    vesk_engine_set_screen_size(engine, kScreenWidth, kScreenHeight);
    vesk_engine_send_message(engine, "EditSceneMessageController", "SetEditSourceTexture",
                             ("0,0,0," + picture + ",0,4000").c_str());
    for (int i = 0; i < 120 && !calls.heard("tavoEditComponentPrepared"); ++i) Frame();
    vesk_engine_send_message(engine, "EditSceneMessageController", "SetRenderingParams",
                             "mopi,0.6|meibai,0.3|baiya,0.5###1,438EDB,438EDB");
    for (int i = 0; i < 120 && !calls.heard("reportInitRendererComplete"); ++i) Frame();
    for (int i = 0; i < 5; ++i) Frame();  // settle: nothing changes from here on
  }
  ~PreparedEngine() { vesk_engine_destroy(engine); }
  bool ready() const { return engine != nullptr && calls.heard("reportInitRendererComplete"); }
  void Frame() {
    time += 1.0 / 60;
    vesk_engine_run_frame(engine, time);
  }
  // The view's centre pixel, read in the engine's context.
  uint32_t CentrePixel() const {
    int width = 0, height = 0;
    const uint32_t texture = vesk_engine_view_texture(engine, &width, &height);
    uint8_t rgba[4] = {};
    gl::Framebuffer framebuffer = gl::Framebuffer::Create();
    if (gl::AttachTargets(framebuffer, gl::Texture::Wrap(texture), nullptr)) {
      gl::ReadPixelsRgba8(width / 2, height / 2, 1, 1, rgba);
    }
    uint32_t pixel = 0;
    std::memcpy(&pixel, rgba, 4);
    return pixel;
  }
};

void BM_EngineIdleFrame(benchmark::State& state) {
  const int engines = static_cast<int>(state.range(0));
  const log::Sink previousSink = log::setSink([](log::Level, std::string_view) {});
  const fs::path folder = fs::temp_directory_path() / "vesk_bench_engine_frame";
  fs::create_directories(folder);
  const std::string picture = (folder / "picture.png").string();
  {
    Image image{kPictureWidth, kPictureHeight, std::vector<uint8_t>(size_t(kPictureWidth) * kPictureHeight * 4)};
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        uint8_t* p = image.pixel(x, y);
        p[0] = uint8_t(180 + x * 60 / kPictureWidth), p[1] = uint8_t(120 + y * 60 / kPictureHeight), p[2] = 100, p[3] = 255;
      }
    }
    ImageFile::WritePngFast(picture, image);
  }
  const double copy = CopySeconds();

  std::vector<std::unique_ptr<PreparedEngine>> prepared;
  for (int i = 0; i < engines; ++i) {
    prepared.push_back(std::make_unique<PreparedEngine>(picture, folder / ("engine" + std::to_string(i))));
    if (!prepared.back()->ready()) {
      state.SkipWithError("the engine did not prepare the ID-photo component");
      log::setSink(previousSink);
      return;
    }
  }
  std::vector<uint32_t> before;
  for (auto& e : prepared) before.push_back(e->CentrePixel());

  double total = 0;
  int turn = 0;
  for (auto _ : state) {
    PreparedEngine& e = *prepared[turn++ % engines];
    const auto start = Clock::now();
    e.Frame();
    Graphics::Finish();  // the engine's context is current after its frame
    const double t = Seconds(start, Clock::now());
    state.SetIterationTime(t);
    total += t;
  }
  for (int i = 0; i < engines; ++i) {
    if (prepared[i]->CentrePixel() != before[i] || before[i] == 0) {
      state.SkipWithError("an idle frame changed or lost the view");
    }
  }
  prepared.clear();
  if (copy > 0 && state.iterations() > 0) state.counters["x_copies"] = total / double(state.iterations()) / copy;
  state.counters["copy_ms"] = copy * 1e3;
  fs::remove_all(folder);
  log::setSink(previousSink);
}
BENCHMARK(BM_EngineIdleFrame)->ArgName("engines")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
