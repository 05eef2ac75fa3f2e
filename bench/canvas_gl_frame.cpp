// One animated canvas frame through the scene controller, as the engine's frame loop runs
// it: the animation step, the canvas transform, the quads' material update and the
// end-of-frame host report (no drawing). Reported per frame and as ratios, measured in the
// same run and interleaved batch by batch, to a frame of the same loop with nothing
// animating and to the canvas arithmetic alone. The frame's report and quad placement are
// checked before timing, so a fast wrong path fails.
//
// Second: drawing the canvas (the on-screen camera and its full-screen quad) into a
// 1080 x 1920 target against one plain full-screen blit of the same picture, both finished
// on the GPU; zooming costs no more than showing the picture at all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "edit_scene/canvas_math.h"
#include "edit_scene/canvas_targets.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_channel.h"
#include "platform/host/host_context.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using VeskEditEngine::EditSceneBackgroundController;
using VeskEditEngine::Message::EditSceneMessageController;
namespace CanvasMath = VeskEditEngine::Message::CanvasMath;
using vesk::Vector2;

constexpr int kScreenW = 1080, kScreenH = 1920;
constexpr double kFrameSeconds = 1.0 / 60;

double Nanoseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::nano>(b - a).count();
}

// Counts the host calls and keeps the arguments of the last canvas report.
class CountingHost final : public vesk::HostChannel {
 public:
  vesk::HostResult Call(std::string_view, std::string_view methodName,
                        std::span<const vesk::HostValue> args) override {
    if (methodName == "onCanvasTransformChanged") {
      ++reports;
      last.assign(args.begin(), args.end());
    }
    return {};
  }
  void RenderEvent(int32_t) override {}
  int reports = 0;
  std::vector<vesk::HostValue> last;
};

// The scene controller with its cameras and quads, fitted to a 4:3 picture.
struct CanvasScene {
  CountingHost host;
  vesk::ScopedHostChannel hostScope{&host};
  vesk::Runtime runtime;
  vesk::Runtime::Scope scope{runtime};
  EditSceneMessageController* controller = nullptr;
  vesk::Material* quadMaterial = nullptr;
  double now = 0;

  CanvasScene() {
    // Restarting the zoom for each batch logs its target; the timed frames log nothing.
    VeskEditEngine::VeskLogger::LogEnabled = false;
    runtime.SetScreenSize(kScreenW, kScreenH);
    vesk::SceneObject& root = vesk::SceneObject::Create(runtime.scene(), "EditEngine");
    controller = &root.AddComponent<EditSceneMessageController>();
    VeskEditEngine::Message::EditSceneObjects objects;
    for (auto* slot : {&objects.MainRenderCamera, &objects.ExtensionRenderCamera, &objects.MagnifierRenderCamera}) {
      *slot = &vesk::SceneObject::Create(root, "Camera").AddComponent<vesk::Camera>();
      (*slot)->cullingMask = 1u << EditSceneBackgroundController::kCanvasLayer;
    }
    objects.MagnifierRenderCamera->SetEnabled(false);
    objects.backgroundController = &EditSceneBackgroundController::Create(root);
    controller->AttachScene(objects, nullptr);
    controller->SetEditCanvasInfo("10,1,ffffff");
    objects.backgroundController->UpdateBackgroundTexture(nullptr, nullptr);
    quadMaterial = objects.backgroundController->currentOrigTextureMaterial.get();
    controller->UpdateTavoEditCameraViewPort({4000, 3000}, {0, 0}, 1, 0, VeskEditEngine::Common::Ease::OutCubic);
    Frame();
    Frame();
  }

  void Frame() {
    now += kFrameSeconds;
    runtime.RunFrame(now);
  }

  // A zoom to scale 3 that outlasts any batch.
  void StartZoom() { controller->CanvasAnimationTo("0.4,0.6,3,0,0,1000,14"); }
  // Ends the zoom where it is: an animation of no duration lands on the next frame.
  void StopZoom() {
    controller->CanvasAnimationTo("0.5,0.5,1,0,0,0,14");
    Frame();
  }
};

// One animated frame reports the canvas it applied, and the quad shows that canvas.
bool FrameIsRight(CanvasScene& scene) {
  scene.StartZoom();
  const int before = scene.host.reports;
  scene.Frame();
  const EditSceneMessageController& c = *scene.controller;
  if (scene.host.reports != before + 1 || scene.host.last.size() != 9) return false;
  const auto texture = CanvasMath::CalculateCanvasTextureTransform(c.canvas().currentCanvasSize(), c.canvas().currentCanvasOffset(),
                                                                  c.canvas().ScreenSize());
  return texture && std::get<float>(scene.host.last[4]) == c.canvas().currentCanvasSize().x &&
         std::get<float>(scene.host.last[8]) == c.canvas().currentCanvasScale() && c.canvas().currentCanvasScale() > 1 &&
         scene.quadMaterial->mainTextureOffset() == texture->offset &&
         scene.quadMaterial->mainTextureScale() == texture->tiling;
}

void BM_AnimatedCanvasFrame(benchmark::State& state) {
  CanvasScene scene;
  if (!FrameIsRight(scene)) {
    state.SkipWithError("an animated frame did not report or place the canvas it applied");
    return;
  }
  const CanvasMath::CanvasView view = scene.controller->canvas().CanvasViewState();
  constexpr int kBatch = 64;
  double animatedNs = 0, idleNs = 0, mathNs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    scene.StartZoom();
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) scene.Frame();
    const auto t1 = Clock::now();
    scene.StopZoom();
    const auto idleStart = Clock::now();
    for (int i = 0; i < kBatch; ++i) scene.Frame();
    const auto t2 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      const auto target = CanvasMath::CanvasAnimationTarget(view, {0.4f, 0.6f}, 1 + i * 0.01f, {0, 0});
      const auto texture = CanvasMath::CalculateCanvasTextureTransform(target->size, target->offset, view.ScreenSize);
      benchmark::DoNotOptimize(texture);
    }
    const auto t3 = Clock::now();
    animatedNs += Nanoseconds(t0, t1);
    idleNs += Nanoseconds(idleStart, t2);
    mathNs += Nanoseconds(t2, t3);
    frames += kBatch;
    state.SetIterationTime(Nanoseconds(t0, t1) * 1e-9);
  }
  state.counters["ns_per_frame"] = animatedNs / double(frames);
  state.counters["idle_frame_ns"] = idleNs / double(frames);
  state.counters["ratio_vs_idle_frame"] = animatedNs / idleNs;
  state.counters["ratio_vs_math"] = animatedNs / mathNs;
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_AnimatedCanvasFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawZoomedCanvas(benchmark::State& state) {
  auto context = vesk::gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    CanvasScene scene;
    vesk::Texture2D picture(1500, 2000);
    auto pixels = picture.GetRawTextureData();
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    picture.Apply();
    vesk::RenderTexture screen(kScreenW, kScreenH);
    screen.Create();
    scene.controller->sceneObjects().backgroundController->UpdateBackgroundTexture(nullptr, &picture);
    scene.controller->sceneObjects().MainRenderCamera->SetTargetTexture(&screen);
    scene.StartZoom();
    for (int i = 0; i < 30; ++i) scene.Frame();
    vesk::Camera& camera = *scene.controller->sceneObjects().MainRenderCamera;

    double canvasNs = 0, blitNs = 0;
    int64_t draws = 0;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      camera.Render();
      vesk::Graphics::Finish();
      const auto t1 = Clock::now();
      vesk::Graphics::Blit(&picture, &screen);
      vesk::Graphics::Finish();
      const auto t2 = Clock::now();
      canvasNs += Nanoseconds(t0, t1);
      blitNs += Nanoseconds(t1, t2);
      ++draws;
      state.SetIterationTime(Nanoseconds(t0, t1) * 1e-9);
    }
    state.counters["canvas_draw_us"] = canvasNs / double(draws) * 1e-3;
    state.counters["ratio_vs_blit"] = canvasNs / blitNs;

    // The zoomed canvas covers the whole screen: its centre is a picture pixel, not the
    // background colour (white).
    camera.Render();
    vesk::Texture2D probe(1, 1);
    vesk::RenderTexture* previous = vesk::RenderTexture::active();
    vesk::RenderTexture::SetActive(&screen);
    probe.ReadPixels({kScreenW / 2.f, kScreenH / 2.f, 1, 1}, 0, 0);
    vesk::RenderTexture::SetActive(previous);
    const vesk::Color centre = probe.GetPixel(0, 0);
    if (centre.a != 1 || (centre.r == 1 && centre.g == 1 && centre.b == 1)) {
      state.SkipWithError("the zoomed canvas did not show the picture at the screen centre");
    }
  }
  vesk::Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_DrawZoomedCanvas)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
