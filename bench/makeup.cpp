// Style makeup. BM_MakeupStage: the makeup stage's recording with a whole style (all nine
// items) at 1200 x 1600, finished on the GPU, as a ratio to a plain full-target copy of the
// same picture in the same run; the goal is at most one copy per enabled item. The face
// covers the picture's middle as in an ID photo. BM_LoadStyle: reading a style's nine
// packages (unzip, checks, description, PNG decode, upload) against reading and decoding
// the same PNGs from plain files and uploading them. Outputs are checked after timing, so a
// fast wrong path fails.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "face_scenery.h"
#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "makeup/id_photo_makeup.h"
#include "makeup/makeup_bundle.h"
#include "makeup/makeup_package.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/io/zip_archive.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace {

using namespace vesk;
using namespace VeskEditEngine::IDPhoto;

using vesk::bench::Finished;

// A missing resource gives an empty string, which StylePackages turns into an empty list. Trailing
// line ends are cut so that they do not stick to the last entry.
std::string Style(const std::string& name) {
  auto text = Resources::ReadText("makeup/styles/" + name + ".txt");
  if (!text) return {};
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return *text;
}

// Keeps the part of each "|" entry before its first comma: "a.zip,0.5|b.zip" is cut at 9, giving
// "a.zip", then start moves to 10 and the rest gives "b.zip". An entry without a comma is kept
// whole, and a trailing "|" adds no name.
std::vector<std::string> StylePackages(const std::string& style) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < style.size()) {
    const size_t bar = style.find('|', start), end = bar == std::string::npos ? style.size() : bar;
    const std::string entry = style.substr(start, end - start);
    names.push_back(entry.substr(0, entry.find(',')));
    start = end + 1;
  }
  return names;
}

using Scenery = vesk::bench::FaceScenery;

void BM_MakeupStage(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    // The inner block destroys the runtime, scenery and stage before the GL context, which is
    // declared outside it.
    Runtime runtime;
    Runtime::Scope scope(runtime);
    Scenery s(int(state.range(0)), int(state.range(1)));
    s.camera->aspect = float(s.w) / float(s.h);
    IDPhotoMakeup stage;
    VeskEditEngine::VeskFaceFeature face;
    face.EyeOpenFactor = {1, 1};
    stage.Prepare(&s.source, &s.blurred, &s.mesh, face, 500);
    stage.SetFaceMaskTexture(s.mask.get());
    bool loaded = false;
    stage.SetStyleMakeupInfos(Style("evening"), [&] { loaded = true; });
    // The style reports completion through the callback, so each round lets the worker finish and
    // then runs a frame, at 60 frames a second of engine time. The bound of 100 rounds turns a
    // style that never loads into an error instead of a hang.
    for (int i = 0; i < 100 && !loaded; ++i) {
      runtime.worker().WaitAll();
      runtime.RunFrame(i / 60.0);
    }
    stage.SetStyleMakeupStrength(1);
    // With fewer items enabled the stage would draw less and look faster, and the count is also
    // the divisor of per_item_to_copy.
    if (!loaded || stage.enabledItems() != 9) {
      state.SkipWithError("the style did not load");
      return;
    }
    CommandBuffer list;
    // Recorded once, outside the timed loop: each Render runs the same list again, so recording is
    // not part of the measured time.
    stage.Repaint(list, &s.input, &s.output);
    s.camera->AddCommandBuffer(CameraEvent::AfterEverything, &list);

    auto copy = [&] { Graphics::Blit(&s.source, &s.input); };
    auto makeup = [&] { s.camera->Render(); };
    for (int i = 0; i < 2; ++i) copy(), makeup();  // warm up: compile, allocate
    Graphics::Finish();
    double copySeconds = 0, makeupSeconds = 0;
    for (auto _ : state) {
      // The copy also refills the input that the makeup list reads, so it comes first. Taking both
      // times in every iteration spreads any drift in GPU speed over both totals.
      const double c = Finished(copy), m = Finished(makeup);
      copySeconds += c, makeupSeconds += m;
      state.SetIterationTime(m);
    }
    // Both totals cover the same iterations, so their quotient needs no averaging: 18 ms of makeup
    // against 2 ms of copying gives 9, and 1 per item with nine items.
    state.counters["stage_to_copy"] = makeupSeconds / copySeconds;
    state.counters["per_item_to_copy"] = makeupSeconds / copySeconds / stage.enabledItems();

    // The face must have changed, the corner not.
    const auto before = vesk::bench::ReadBack(s.source), after = vesk::bench::ReadBack(s.output);
    int changed = 0;
    for (int y = 0; y < s.h; y += 4) {
      // Samples every fourth pixel both ways, 300 x 400 = 120000 of them at 1200 x 1600, of which
      // at least 100 must differ.
      for (int x = 0; x < s.w; x += 4) changed += after->GetPixel(x, y) == before->GetPixel(x, y) ? 0 : 1;
    }
    if (changed < 100 || !(after->GetPixel(2, 2) == before->GetPixel(2, 2))) state.SkipWithError("makeup output is wrong");
    // The camera was given the list's address, so it is detached before the list goes out of
    // scope.
    s.camera->RemoveAllCommandBuffers();
    stage.Cleanup();
  }
}
BENCHMARK(BM_MakeupStage)->Args({1200, 1600})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadStyle(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  const auto names = StylePackages(Style("evening"));
  // The process id keeps two runs at the same time from writing into, or removing, each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_bench_makeup_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> zips, pngs;
  for (const std::string& name : names) {
    const auto bytes = Resources::Read("makeup/packages/" + name);
    if (!bytes) continue;
    zips.push_back((dir / name).string());
    FileSystem::WriteFile(zips.back(), *bytes);
    std::string error;
    const auto entries = ReadZipEntries(*bytes, ZipLimits{}, error);
    if (!entries) continue;
    for (const ZipEntry& e : *entries) {
      if (!e.name.ends_with(".png")) continue;
      // The package name in front keeps equally named images of different packages apart.
      // Unpacking happens here, before timing, so the plain path pays nothing for it.
      pngs.push_back((dir / (name + "_" + e.name)).string());
      FileSystem::WriteFile(pngs.back(), e.bytes);
    }
  }
  int textures = 0, decoded = 0;
  auto style = [&] {
    for (const std::string& path : zips) {
      std::string error;
      const auto data = ReadMakeupPackage(*FileSystem::ReadFile(path), error);
      auto bundle = data ? MakeupBundle::Upload(*data, error) : nullptr;
      textures += bundle ? bundle->textureCount() : 0;
    }
  };
  auto plain = [&] {
    for (const std::string& path : pngs) {
      const auto image = DecodeImage(*FileSystem::ReadFile(path), DecodeLimits{}, path);
      if (!image) continue;
      // The texture lives for one pass of the loop, so every image is created and uploaded anew
      // each time.
      Texture2D texture(image->width, image->height);
      texture.LoadRawTextureData(image->rgba);
      texture.Apply();
      ++decoded;
    }
  };
  style(), plain();  // warm up: shaders, caches
  Graphics::Finish();
  // Drops the warm-up's counts, so that the totals cover only the timed iterations.
  textures = decoded = 0;
  double styleSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    const double a = Finished(style), b = Finished(plain);
    styleSeconds += a, plainSeconds += b;
    state.SetIterationTime(a);
  }
  state.counters["style_to_plain_pngs"] = styleSeconds / plainSeconds;
  state.counters["textures"] = double(textures) / double(state.iterations());
  // Equal totals show that both paths loaded the same number of images; the lower bound also
  // rejects the case where both loaded none.
  if (textures != decoded || textures < 9) state.SkipWithError("the style's textures did not all load");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadStyle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
