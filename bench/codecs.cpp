// PNG and JPEG speed on a 12-megapixel photo-like picture (smooth gradients plus sensor-like
// noise, generated here), and the PNG zlib level trade-off between file size and time.
//
// Every row reports Mpixel/s, MB/s of encoded data, and "x_memcpy": the codec's time over
// the time of copying the same RGBA bytes, measured in the same run, so numbers compare
// across machines.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/io/image_codec.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const vesk::Image& Photo() {
  static const vesk::Image image = [] {
    vesk::Image out;
    out.width = kWidth;
    out.height = kHeight;
    out.rgba.resize(size_t(kWidth) * kHeight * 4);
    std::mt19937 random(12345);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float u = float(x) / kWidth, v = float(y) / kHeight;
        // A soft sky-to-skin-to-shadow blend with a round highlight, as portraits have.
        const float glow = std::exp(-((u - 0.5f) * (u - 0.5f) + (v - 0.6f) * (v - 0.6f)) * 12.0f);
        const float base[3] = {90 + 120 * v + 40 * glow, 80 + 90 * v + 50 * glow * u,
                               120 - 50 * v + 30 * std::sin(u * 6.0f)};
        uint8_t* p = out.pixel(x, y);
        for (int c = 0; c < 3; ++c) {
          p[c] = uint8_t(std::clamp(base[c] + noise(random), 0.0f, 255.0f));
        }
        p[3] = 255;
      }
    }
    return out;
  }();
  return image;
}

// Seconds to copy the picture's bytes once: the best of a few runs, measured once.
double MemcpySeconds() {
  static const double seconds = [] {
    const vesk::Image& image = Photo();
    std::vector<uint8_t> target(image.rgba.size());
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(target.data(), image.rgba.data(), image.rgba.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

// Times the benchmark loop itself, so the memcpy ratio can be a plain number.
class LoopTimer {
 public:
  LoopTimer() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

void Report(benchmark::State& state, const LoopTimer& timer, size_t encodedBytes) {
  const double pixels = double(kWidth) * kHeight;
  state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(double(encodedBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = double(encodedBytes) / 1e6;
  // How many copies of the same RGBA bytes one codec run costs.
  state.counters["x_memcpy"] = timer.seconds() / double(state.iterations()) / MemcpySeconds();
}

// Decodes one encoded file over and over; JPEG and PNG alike.
void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& file) {
  MemcpySeconds();
  const LoopTimer timer;
  for (auto _ : state) {
    auto image = vesk::DecodeImage(file, {}, "bench");
    if (!image) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image);
  }
  Report(state, timer, file.size());
}

void BM_DecodeJpeg(benchmark::State& state) {
  DecodeLoop(state, vesk::EncodeJpeg(Photo(), int(state.range(0))));
}

void BM_EncodeJpeg(benchmark::State& state) {
  size_t size = 0;
  MemcpySeconds();
  const LoopTimer timer;
  for (auto _ : state) {
    const std::vector<uint8_t> file = vesk::EncodeJpeg(Photo(), int(state.range(0)));
    if (file.empty()) state.SkipWithError("encode failed");
    size = file.size();
  }
  Report(state, timer, size);
}

// libpng reading the same file into RGBA on its own: the peer of the PNG decode.
double LibpngDecodeSeconds(const std::vector<uint8_t>& file) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A negative stride writes the bottom row first, as the engine's decoder does.
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr);
    benchmark::DoNotOptimize(pixels.data());
    if (!read) return 0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The picture as an RGB file, as most photographs are, written by libpng itself.
std::vector<uint8_t> RgbPng(const vesk::Image& picture) {
  std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) std::memcpy(&rgb[3 * i], &picture.rgba[4 * i], 3);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(picture.width);
  image.height = uint32_t(picture.height);
  image.format = PNG_FORMAT_RGB;
  size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  file.resize(size);
  return file;
}

// An RGBA file at zlib level range(0) (the engine's own files), or with range(1) == 3 an
// RGB one; "x_libpng" is the decode's time over libpng's own reading of the same file.
void BM_DecodePng(benchmark::State& state) {
  const std::vector<uint8_t> file =
      state.range(1) == 3 ? RgbPng(Photo()) : vesk::EncodePng(Photo(), int(state.range(0)));
  DecodeLoop(state, file);
  const double peer = LibpngDecodeSeconds(file);
  if (peer > 0) state.counters["x_libpng"] = state.counters["x_memcpy"] * MemcpySeconds() / peer;
}

// The zlib level trade-off: file size against time, at the levels worth choosing from.
void BM_EncodePng(benchmark::State& state) {
  size_t size = 0;
  MemcpySeconds();
  const LoopTimer timer;
  for (auto _ : state) {
    const std::vector<uint8_t> file = vesk::EncodePng(Photo(), int(state.range(0)));
    if (file.empty()) state.SkipWithError("encode failed");
    size = file.size();
  }
  Report(state, timer, size);
  state.counters["size_vs_raw"] = double(size) / double(Photo().rgba.size());
}

// Run-length matching, for pictures written within a frame.
void BM_EncodePngFast(benchmark::State& state) {
  size_t size = 0;
  MemcpySeconds();
  const LoopTimer timer;
  for (auto _ : state) {
    const std::vector<uint8_t> file = vesk::EncodePngFast(Photo());
    if (file.empty()) state.SkipWithError("encode failed");
    size = file.size();
  }
  Report(state, timer, size);
  state.counters["size_vs_raw"] = double(size) / double(Photo().rgba.size());
}

// Quality 95 is the final output's, 100 the history step files'.
BENCHMARK(BM_DecodeJpeg)->Arg(95)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeJpeg)->Arg(95)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePng)->Args({6, 4})->Args({6, 3})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePng)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePngFast)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
