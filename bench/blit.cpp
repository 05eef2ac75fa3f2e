// Full-target blit of a 1080 x 1920 RGBA8 picture through the plain copy shader, each
// one finished on the GPU, reported as a ratio to a memcpy of the same bytes measured in
// the same run. The output is checked after timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gl/egl_context.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/resources/resources.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Median time of one memcpy of kBytes, the limit the blit is held against.
double MemcpySeconds() {
  std::vector<uint8_t> from(kBytes, 7), to(kBytes);
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    times.push_back(Seconds(start, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_BlitCopy1080x1920(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Texture2D picture(kWidth, kHeight);
    auto pixels = picture.GetRawTextureData();
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    picture.Apply();
    RenderTexture source(kWidth, kHeight), dest(kWidth, kHeight);
    Graphics::Blit(&picture, &source);

    for (int i = 0; i < 3; ++i) Graphics::Blit(&source, &dest);  // warm up: compile, allocate
    Graphics::Finish();

    const double memcpySeconds = MemcpySeconds();
    double total = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      Graphics::Blit(&source, &dest);
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      total += t;
    }

    Texture2D check(kWidth, kHeight);
    RenderTexture::SetActive(&dest);
    check.ReadPixels({0, 0, kWidth, kHeight}, 0, 0);
    RenderTexture::SetActive(nullptr);
    if (!std::equal(pixels.begin(), pixels.end(), check.GetRawTextureData().begin())) {
      state.SkipWithError("blit output differs from its source");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    state.counters["ratio_to_memcpy"] = total / static_cast<double>(state.iterations()) / memcpySeconds;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3;
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_BlitCopy1080x1920)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
