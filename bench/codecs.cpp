// PNG and JPEG speed on a 12-megapixel photo-like picture (smooth gradients plus sensor-like
// noise, generated here), and the PNG zlib level trade-off between file size and time.
// The decodes also run as the first picture of an edit takes them (StreamedDecode, its
// rows taken on this thread while another decodes) and on the smooth portrait the
// first-render benchmark writes, against libpng's and libjpeg-turbo's own plain decodes of
// the same file, timed in the same run.
//
// Every row reports Mpixel/s, MB/s of encoded data, and "x_memcpy": the codec's time over
// the time of copying the same RGBA bytes, measured in the same run, so numbers compare
// across machines.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/io/image_codec.h"
#include "platform/io/streamed_decode.h"
#include "platform/io/wipe_beside.h"
#include "platform/runtime/beside.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 4000;

// A kWidth x kHeight picture, each pixel's colour from `paint(x, y, pixel)`.
template <class Paint>
vesk::Image Painted(Paint paint) {
  vesk::Image out;
  out.width = kWidth;
  out.height = kHeight;
  out.rgba.resize(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) paint(x, y, out.pixel(x, y));
  }
  return out;
}

const vesk::Image& Photo() {
  static const vesk::Image image = [] {
    std::mt19937 random(12345);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    return Painted([&](int x, int y, uint8_t* p) {
      const float u = float(x) / kWidth, v = float(y) / kHeight;
      // A soft sky-to-skin-to-shadow blend with a round highlight, as portraits have.
      const float glow = std::exp(-((u - 0.5f) * (u - 0.5f) + (v - 0.6f) * (v - 0.6f)) * 12.0f);
      const float base[3] = {90 + 120 * v + 40 * glow, 80 + 90 * v + 50 * glow * u,
                             120 - 50 * v + 30 * std::sin(u * 6.0f)};
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(base[c] + noise(random), 0.0f, 255.0f));
      p[3] = 255;
    });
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

// `seconds`: the time of all iterations together.
void Report(benchmark::State& state, double seconds, size_t encodedBytes) {
  const double pixels = double(kWidth) * kHeight;
  state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(double(encodedBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = double(encodedBytes) / 1e6;
  // How many copies of the same RGBA bytes one codec run costs.
  state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds();
}

void Report(benchmark::State& state, const LoopTimer& timer, size_t encodedBytes) {
  Report(state, timer.seconds(), encodedBytes);
}

// A smooth portrait as the first-render benchmark writes its photo (RGBA, run-length
// matching; 1.5 MB here, 1 MB there): a plain gradient behind a skin-toned oval with a grain.
const vesk::Image& Portrait() {
  static const vesk::Image image = Painted([](int x, int y, uint8_t* p) {
    const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
    const bool face = std::hypot((u - 0.5f) / 0.16f, (v - 0.6f) / 0.12f) <= 1;
    uint32_t hash = uint32_t(x) * 0x9e3779b1u + uint32_t(y) * 0x85ebca77u;
    hash = (hash ^ (hash >> 15)) * 0x2c1b3c6du;
    const int grain = face ? int(hash >> 29) - 4 : 0;
    const uint8_t skin[3] = {205, 160, 135};
    const uint8_t wall[3] = {uint8_t(70 + 60 * v), uint8_t(90 + 50 * v), uint8_t(120 + 40 * u)};
    for (int c = 0; c < 3; ++c) p[c] = uint8_t((face ? skin[c] : wall[c]) + grain);
    p[3] = 255;
  });
  return image;
}

// Decodes one encoded file over and over; JPEG and PNG alike. With `streamed`, as the
// first picture of an edit is decoded: rows taken here as another thread finishes them.
void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& file, bool streamed) {
  MemcpySeconds();
  double seconds = 0;
  for (auto _ : state) {
    // The last run's buffers are handed back beside it: the next starts on a quiet machine,
    // as a first picture does.
    vesk::WaitUntilFreed();
    const LoopTimer timer;
    if (!streamed) {
      auto image = vesk::DecodeImage(file, {}, "bench");
      if (!image) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(image);
    } else {
      vesk::StreamedDecode decode;
      bool decoded = false;
      size_t rows = 0;
      vesk::RunBeside([&] { decoded = decode.Run(file, {}, "bench"); },
                      [&] {
                        while (const auto taken = decode.Next()) {
                          rows += size_t(taken->rowCount);
                          benchmark::DoNotOptimize(taken->rgba[0]);
                        }
                      });
      if (!decoded || rows != size_t(kHeight)) state.SkipWithError("decode failed");
    }
    state.SetIterationTime(timer.seconds());
    seconds += timer.seconds();
  }
  Report(state, seconds, file.size());
}

// libjpeg-turbo reading the same file into RGBA on its own: the peer of the JPEG decode.
double LibjpegDecodeSeconds(const std::vector<uint8_t>& file) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t{cinfo.output_width} * 4;
    std::vector<uint8_t> pixels(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + size_t{cinfo.output_scanline} * stride;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A JPEG of the noisy picture at quality range(0); range(1) 1 decodes it streamed.
// "x_libjpeg" is the decode's time over libjpeg-turbo's own reading of the same file.
void BM_DecodeJpeg(benchmark::State& state) {
  const std::vector<uint8_t> file = vesk::EncodeJpeg(Photo(), int(state.range(0)));
  DecodeLoop(state, file, state.range(1) == 1);
  state.counters["x_libjpeg"] = state.counters["x_memcpy"] * MemcpySeconds() / LibjpegDecodeSeconds(file);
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

// range(0): 0 the noisy picture as an RGBA file at zlib level 6 (the engine's own files),
// 1 the same as an RGB file written by libpng (as photographs come), 2 the smooth
// portrait as the first-render benchmark writes it; range(1) 1 decodes it streamed.
// "x_libpng" is the decode's time over libpng's own reading of the same file.
void BM_DecodePng(benchmark::State& state) {
  static const std::vector<uint8_t> files[] = {vesk::EncodePng(Photo(), 6), RgbPng(Photo()),
                                               vesk::EncodePngFast(Portrait())};
  const std::vector<uint8_t>& file = files[state.range(0)];
  DecodeLoop(state, file, state.range(1) == 1);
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
BENCHMARK(BM_DecodeJpeg)->Args({95, 0})->Args({95, 1})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EncodeJpeg)->Arg(95)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePng)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_EncodePng)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePngFast)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
