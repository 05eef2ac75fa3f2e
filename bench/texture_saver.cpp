// Saving a 1200 x 1600 render target into a cache folder, the part that stays on the main
// thread (read-back and JPEG encoding at quality 100; the disk write goes to the worker
// and is waited for outside the timed part), reported as a ratio to libjpeg-turbo
// encoding the same pixels with the same settings (4:4:4 at quality 100), measured in
// the same run. The written file is decoded and checked afterwards, so a fast wrong path
// fails.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "history/texture_files.h"
#include "history/texture_saver.h"
#include "history/vesk_cache_folder.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/runtime/runtime.h"

namespace {

using namespace vesk;
using VeskEditEngine::Common::TextureSaver;
using VeskEditEngine::Common::VeskCacheFolder;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1200, kHeight = 1600;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Photo-like content: smooth gradients with some grain, which is what JPEG time depends on.
void FillPicture(Texture2D& picture) {
  auto pixels = picture.GetRawTextureData();
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(128 + (x - y) / 16 + grain, 0, 255));
      p[3] = 255;
    }
  }
  picture.Apply();
}

// The peer: libjpeg-turbo on the same bottom-row-first pixels, rows fed top first.
size_t LibjpegEncode(const std::vector<uint8_t>& rgba) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgba[static_cast<size_t>(kHeight - 1 - cinfo.next_scanline) * kWidth * 4]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  benchmark::DoNotOptimize(out);
  std::free(out);
  return size;
}

void BM_SaveTextureContent1200x1600(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::string folderPath = (std::filesystem::temp_directory_path() / "vesk-bench-texture-saver").string() + "/";
  {
    RecordingHostChannel host;
    ScopedHostChannel hostScope(&host);
    Runtime runtime;
    Runtime::Scope runtimeScope(runtime);
    VeskCacheFolder folder(folderPath);

    Texture2D picture(kWidth, kHeight);
    FillPicture(picture);
    const std::vector<uint8_t> pixels(picture.GetRawTextureData().begin(), picture.GetRawTextureData().end());
    RenderTexture target(kWidth, kHeight);
    Graphics::Blit(&picture, &target);
    RenderTexture::SetActive(nullptr);

    bool saved = true;
    auto save = [&] {
      folder.SaveTextureContent("StepFile", &target, [&](const std::string&, bool ok) { saved = saved && ok; });
    };
    save();  // warm up: shaders, framebuffers, the worker thread
    LibjpegEncode(pixels);
    TextureSaver::Instance().WaitForWrite(folderPath + "StepFile");

    double saveTotal = 0, peerTotal = 0, readBackTotal = 0;
    for (auto _ : state) {
      // The read-back alone, to show where the time beyond the encoding goes.
      auto start = Clock::now();
      benchmark::DoNotOptimize(VeskEditEngine::Common::TextureFiles::ReadBack(target));
      readBackTotal += Seconds(start, Clock::now());

      start = Clock::now();
      benchmark::DoNotOptimize(LibjpegEncode(pixels));
      peerTotal += Seconds(start, Clock::now());

      start = Clock::now();
      save();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      saveTotal += t;
      TextureSaver::Instance().WaitForWrite(folderPath + "StepFile");
      host.ClearLog();
    }

    const auto bytes = FileSystem::ReadFile(folderPath + "StepFile");
    const std::optional<Image> decoded = bytes ? DecodeImage(*bytes, {}, "bench") : std::nullopt;
    double meanError = 255;
    if (decoded && decoded->width == kWidth && decoded->height == kHeight) {
      double sum = 0;
      for (size_t i = 0; i < pixels.size(); ++i) sum += std::abs(int(decoded->rgba[i]) - int(pixels[i]));
      meanError = sum / static_cast<double>(pixels.size());
    }
    if (!saved || meanError > 2.0) state.SkipWithError("the saved picture does not match the render target");

    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio_to_libjpeg"] = saveTotal / peerTotal;
    state.counters["libjpeg_ms"] = peerTotal / iterations * 1e3;
    state.counters["readback_ms"] = readBackTotal / iterations * 1e3;
    state.counters["mean_error"] = meanError;
    folder.Cleanup();
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_SaveTextureContent1200x1600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
