// The brush: 10 000 stamps in one frame, batched, against one finished copy of the whole
// target and against the same stamps drawn one draw each; a 200-point stroke of the
// ID-photo mask brush per frame against one finished copy of its 400-wide mask; one undo
// step (mask file read and upload) against decoding the same PNG. Every copy and frame is
// finished on the GPU; outputs are checked after timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "brush/kal_brush.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "id_photo/id_photo_mask_brush.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/app_folders.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace {

using namespace vesk;
using VeskEditEngine::Brush::KalBrush;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

template <class F>
double Median(int runs, F&& f) {
  // Times f together with the GPU work it queues and returns the middle sample, index 4 for nine
  // runs. runs must be at least 1, since an empty vector has no element to return.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    Graphics::Finish();
    times.push_back(Seconds(start, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A runtime with a camera and one stroke engine drawing into `width` x `height`.
struct BrushWorld {
  // Members are destroyed in reverse order, so the context comes first in order to outlive the
  // textures, the material and the runtime below it. Keep it first when adding members.
  std::unique_ptr<gl::EglContext> context = gl::EglContext::CreateSurfaceless();
  // Graphics state of this context alone: each benchmark makes a context of its own.
  GraphicsState graphics;
  // Refers to graphics, so it has to be declared after it and end before it.
  GraphicsState::Scope graphicsScope{graphics};
  Runtime runtime;
  Runtime::Scope scope{runtime};
  RecordingHostChannel host;
  ScopedHostChannel channel{&host};
  // These two point at components created in the runtime's scene and own nothing. They stay null
  // when there is no context.
  Camera* camera = nullptr;
  KalBrush* brush = nullptr;
  std::unique_ptr<RenderTexture> cameraTarget, target, copy;
  std::unique_ptr<Material> material;
  std::shared_ptr<Texture2D> stamp;
  double time = 0;

  BrushWorld(int width, int height) {
    // Leaves the pointers null, so callers must test ok() before they use the world.
    if (!context) return;
    // The hook captures this, so the object must stay at the address where it was built.
    runtime.SetRenderHook([this] { Camera::RenderAll(runtime.scene()); });
    SceneObject& cameraObject = SceneObject::Create(runtime.scene(), "Camera");
    camera = &cameraObject.AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::Nothing;
    // The orthographic size is half the visible height, so one world unit equals one target pixel:
    // 1024 pixels high gives 512.
    camera->orthographicSize = height / 2.0f;
    camera->aspect = float(width) / height;
    // The camera's own target is kept tiny because the stamps are drawn into target; little time
    // then goes into this one.
    cameraTarget = std::make_unique<RenderTexture>(4, 4);
    cameraTarget->Create();
    camera->SetTargetTexture(cameraTarget.get());
    target = std::make_unique<RenderTexture>(width, height);
    copy = std::make_unique<RenderTexture>(width, height);
    target->Create();
    copy->Create();
    stamp = VeskEditEngine::Common::TavoResource<std::shared_ptr<Texture2D>>::Load("Common/Textures/Brush/brush_tex_soft");
    material = std::make_unique<Material>(Shader::Find(VeskEditEngine::IDPhoto::IDPhotoMaskBrush::kStampShader));
    material->SetMainTexture(stamp.get());
    // Pure red, so the red channel alone tells whether a stamp has landed; RedAt relies on this.
    material->SetColor("_TintColor", Color{1, 0, 0, 1});
    brush = &SceneObject::Create(runtime.scene(), "Brush").AddComponent<KalBrush>();
    brush->BrushDefaultMesh = std::shared_ptr<Mesh>(Mesh::CreateQuad());
    brush->PainterMaterial = material.get();
    brush->PainterTargetTexture = target.get();
    brush->AutomaticallyPrepareBrushCommandBuffer = false;
    brush->SetCommandBufferDependencyCamera(camera);
  }
  bool ok() const { return context && stamp; }
  // Runs `work` where host messages run, then the rest of the frame.
  void Frame(const std::function<void()>& work) {
    runtime.mainThread().Post(work);
    // Frame time is simulated in steps of 1/60 s and does not depend on how long the work really
    // takes.
    time += 1.0 / 60;
    runtime.RunFrame(time);
  }
  double CopySeconds() {
    // Goes through Median, so every copy is finished on the GPU before its clock stops.
    return Median(9, [&] { Graphics::Blit(target.get(), copy.get()); });
  }
  int RedAt(int x, int y) {
    Texture2D pixel(1, 1);
    RenderTexture::SetActive(target.get());
    pixel.ReadPixels({float(x), float(y), 1, 1}, 0, 0);
    RenderTexture::SetActive(nullptr);
    return pixel.GetPixels32()[0].r;
  }
};

constexpr int kStamps = 10000;

// Stamp centres over the whole target, deterministic.
std::vector<Vector2> StampPoints(int width, int height) {
  std::vector<Vector2> points;
  for (int i = 0; i < kStamps; ++i) {
    // All integer arithmetic, evaluated left to right. For i = 100 and a 1024 x 1024 target, x =
    // 3700 % 1024 = 628; 791900 / 1024 = 773, so y = (773 * 13 + 300) % 1024 = 109. The largest
    // product, 9999 * 7919, still fits in an int.
    points.push_back({float((i * 37) % width), float((i * 7919 / width * 13 + i * 3) % height)});
  }
  return points;
}

void BM_Stamps10000InOneFrame(benchmark::State& state) {
  BrushWorld world(1024, 1024);
  if (!world.ok()) {
    state.SkipWithError("no GL context or stamp");
    return;
  }
  world.brush->BrushSizeNormalized = 0.02f;  // 20 px stamps
  world.brush->UpdateBrush();
  const std::vector<Vector2> points = StampPoints(1024, 1024);
  auto batched = [&] {
    world.Frame([&] {
      // The angle i % 360 has to match the one used in oneDrawEach, otherwise the two paths would
      // not draw the same stamps.
      for (size_t i = 0; i < points.size(); ++i) world.brush->PaintAtPoint(points[i], float(i % 360));
    });
  };
  // The same stamps as one draw (and one upload of the values) each.
  CommandBuffer perStamp("per stamp");
  Mesh* quad = world.brush->BrushDefaultMesh.get();
  auto oneDrawEach = [&] {
    // Without this, each call would add another 10,000 draws to those already recorded. Recording
    // is part of this path's time, just as PaintAtPoint is part of the batched one.
    perStamp.Clear();
    perStamp.SetRenderTarget(world.target.get());
    const float g = world.camera->orthographicSize * 2 / 1024;
    for (size_t i = 0; i < points.size(); ++i) {
      // Moves the origin from the corner to the centre and scales pixels to world units. With g =
      // 512 * 2 / 1024 = 1, the point (628, 109) becomes (116, -403). The depth is half the far
      // distance.
      const Vector3 at{(points[i].x - 512) * g, (points[i].y - 512) * g, world.camera->farClipPlane / 2};
      perStamp.DrawMesh(quad, Matrix4x4::TRS(at, Quaternion::AroundZ(float(i % 360)), {20 * g, 20 * g, 1}),
                        world.material.get(), 0, 0, &world.brush->PaintMaterialPropertyBlock());
    }
    world.camera->AddCommandBuffer(CameraEvent::AfterEverything, &perStamp);
    world.camera->Render();
    // The buffer is attached for this single Render. Left in place, it would be replayed whenever
    // the render hook draws the camera, and the batched frames would pay for it.
    world.camera->RemoveCommandBuffer(CameraEvent::AfterEverything, &perStamp);
  };
  // The comma puts both calls in the loop body, so the two paths warm up alternately.
  for (int i = 0; i < 2; ++i) batched(), oneDrawEach();  // warm up
  Graphics::Finish();
  const double copySeconds = world.CopySeconds();
  // Median adds the Finish itself, so this path ends under the same condition as the timed loop
  // below.
  const double perStampSeconds = Median(5, oneDrawEach);

  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    batched();
    Graphics::Finish();
    const double t = Seconds(start, Clock::now());
    state.SetIterationTime(t);
    total += t;
  }
  const double mean = total / double(state.iterations());
  state.counters["draws_per_frame"] = double(world.brush->recordedDrawCount());
  state.counters["x_full_copy"] = mean / copySeconds;
  state.counters["x_one_draw_per_stamp"] = mean / perStampSeconds;
  // Point 5 is (185, 509). The readback comes after the loop, so it costs no measured time.
  if (world.RedAt(int(points[5].x), int(points[5].y)) < 200) state.SkipWithError("stamps did not land");
}
// The fixed iteration count replaces the library's own search for one, which would repeat these
// heavy frames to fill a minimum time.
BENCHMARK(BM_Stamps10000InOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The ID-photo mask brush on a 512 x 683 canvas: a 400 x 533 mask.
struct MaskBrushWorld {
  // The size hardly matters here: the benchmark measures the mask brush's own target, and the
  // constructor reframes the camera for the 512 x 683 canvas.
  BrushWorld world{4, 4};
  std::string folder;
  std::unique_ptr<VeskEditEngine::IDPhoto::IDPhotoMaskBrush> mask;

  MaskBrushWorld() {
    // Leaves mask null and folder empty; the benchmarks test mask, and the destructor tests
    // folder.
    if (!world.ok()) return;
    // The process id keeps the folders of two runs at the same time apart, so neither deletes the
    // other's files.
    folder = (std::filesystem::temp_directory_path() / ("vesk_bench_brush_" + std::to_string(::getpid()))).string();
    AppFolders::Configure({folder + "/p", folder + "/c", folder + "/s"});
    world.camera->orthographicSize = 683 / 2.0f;
    world.camera->aspect = 512.0f / 683;
    mask = std::make_unique<VeskEditEngine::IDPhoto::IDPhotoMaskBrush>(*world.brush, [] {});
    auto stamp = world.stamp;
    // The lambda holds its own shared reference to the stamp and returns it for whatever name is
    // asked.
    mask->Prepare({512, 683}, world.camera, [stamp](std::string_view) { return stamp; });
    mask->SetCurrentBrushMode(VeskEditEngine::BasicBrush::BasicBrushMode::Brush, true);
    mask->SetBrushSize(VeskEditEngine::BasicBrush::BasicBrushMode::Brush, 0.04f);
  }
  ~MaskBrushWorld() {
    // The mask brush is destroyed before its folder is removed. It also holds a reference to the
    // world's brush, so it must not outlive world.
    mask.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  // 200 points along a wave, one frame; `end` lifts the finger on the last one.
  void Stroke(float y, bool end) {
    world.Frame([&] {
      for (int i = 0; i < 200; ++i) {
        // Runs from 0.05 at i = 0 to 0.95 at i = 199, so both ends stay inside the normalized
        // canvas.
        const float x = 0.05f + 0.9f * i / 199;
        // The last argument is the touch phase: 0 starts the stroke, 1 continues it and 2, sent
        // below, ends it. Without that end the next Stroke simply starts again with 0.
        mask->OnBrushTouchPositionChanged({x, y + 0.05f * std::sin(x * 20)}, i == 0 ? 0 : 1);
      }
      if (end) mask->OnBrushTouchPositionChanged({0.95f, y}, 2);
    });
  }
};

void BM_MaskBrush200PointStrokePerFrame(benchmark::State& state) {
  MaskBrushWorld m;
  if (!m.mask) {
    state.SkipWithError("no GL context or stamp");
    return;
  }
  RenderTexture& target = *m.mask->BrushMask();
  // Made the same size as the mask, so the reference blit copies it pixel for pixel.
  RenderTexture copy(target.width(), target.height());
  copy.Create();
  for (int i = 0; i < 2; ++i) m.Stroke(0.5f, false);
  Graphics::Finish();
  const double copySeconds = Median(9, [&] { Graphics::Blit(&target, &copy); });
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // The height cycles through ten values from 0.2 to 0.74 in steps of 0.06, so successive frames
    // paint different rows; n = 3 gives 0.38.
    m.Stroke(0.2f + 0.6f * float(n++ % 10) / 10, false);
    Graphics::Finish();
    const double t = Seconds(start, Clock::now());
    state.SetIterationTime(t);
    total += t;
  }
  state.counters["x_mask_copy"] = (total / double(state.iterations())) / copySeconds;
  Texture2D pixel(1, 1);
  RenderTexture::SetActive(&target);
  pixel.ReadPixels({200, float(target.height() / 2), 1, 1}, 0, 0);
  RenderTexture::SetActive(nullptr);
  if (pixel.GetPixels32()[0].r < 200) state.SkipWithError("the stroke did not land");
}
BENCHMARK(BM_MaskBrush200PointStrokePerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Saves two strokes, then times single steps back and forth between them, against decoding one of
// the saved files from memory.
void BM_MaskBrushUndoStep(benchmark::State& state) {
  MaskBrushWorld m;
  if (!m.mask) {
    state.SkipWithError("no GL context or stamp");
    return;
  }
  // Two saved strokes: stepping between them reads a mask file each time.
  m.Stroke(0.3f, true);
  m.Stroke(0.7f, true);
  m.world.Frame([] {});
  // The wait sits between two empty frames: the first runs what the strokes left for the main
  // thread, and the second lets it take up what the worker has handed back.
  m.world.runtime.worker().WaitAll();
  m.world.Frame([] {});
  const std::vector<std::string> paths = m.mask->stepMaskPaths();
  // Expects the starting state plus one entry per stroke. The last entry must be a real file name,
  // because it is appended to the cache folder path and read below.
  if (paths.size() != 3 || paths[2] == "Init") {
    state.SkipWithError("the strokes were not saved");
    return;
  }
  const auto bytes = FileSystem::ReadFile(m.mask->cacheFolderPath() + paths[2]);
  // The bytes are already in memory, so this baseline has neither the file read nor the texture
  // upload that an undo step includes.
  const double decodeSeconds = Median(9, [&] {
    std::optional<Image> image = DecodeImage(*bytes, {}, "mask");
    benchmark::DoNotOptimize(image);
  });
  double total = 0;
  bool back = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Starting from the newest step, the flag alternates between back and forward, so the history
    // moves between the two saved strokes and does not run down to the initial entry.
    if (back) m.mask->MovePrevious();
    else m.mask->MoveNext();
    Graphics::Finish();
    const double t = Seconds(start, Clock::now());
    state.SetIterationTime(t);
    total += t;
    back = !back;
  }
  // The part above 1 is what a step costs beyond the bare decode, such as reading the file and
  // uploading the pixels.
  state.counters["x_png_decode"] = (total / double(state.iterations())) / decodeSeconds;
  state.counters["mask_file_KB"] = double(bytes->size()) / 1024;
}
BENCHMARK(BM_MaskBrushUndoStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
