// The face mask that a component switch renders: two faces (the portrait's face of the
// editor's landmark sample, a real detection, and a copy moved clear of it) on a
// 1000 x 1500 working image, so the full 600 x 300 mask.
//
// BM_FaceMaskRender: what a switch pays, from starting the task to the frame that hands the
// mask on: the six materials, the three mask images loaded and uploaded, the list recorded
// and drawn. The engine frame it rides on is measured alone in the same run and taken off;
// setup_ms is the materials and images alone.
// BM_FaceMaskDraw: only the recorded list, replayed by the off-screen camera.
//
// Both are set against what the mask does in plain full-target copies, measured in the same
// run: one copy per face into each of the three panels, then three panel copies into the
// mask. The mask is read back and checked before timing and after, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algorithms/edit_extension_methold.h"
#include "components/i_edit_component_control.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_message_routes.h"
#include "face_model/face_mask.h"
#include "face_model/test_data.h"
#include "face_model/vesk_face_feature.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_channel.h"
#include "platform/host/host_context.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/component_templates.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using VeskEditEngine::FaceMaskSize;
using VeskEditEngine::Message::EditSceneMessageController;

constexpr int kWidth = 1000, kHeight = 1500;
constexpr int kScreenW = 1080, kScreenH = 1920;
constexpr int kFaces = 2;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The sample's first face, then copies moved down and right, clear of each other.
std::vector<float> FacePoints() {
  const std::vector<float> sample = VeskEditEngine::TestData().points;
  std::vector<float> points;
  for (int k = 0; k < kFaces; ++k) {
    for (size_t i = 0; i < 212; i += 2) points.insert(points.end(), {sample[i] + 0.15f * k, sample[i + 1] - 0.3f * k});
  }
  return points;
}

// Answers the detection request with those faces.
class FacesHost final : public vesk::HostChannel {
 public:
  vesk::HostResult Call(std::string_view, std::string_view methodName, std::span<const vesk::HostValue>) override {
    if (methodName != "editUpdateFaceData") return {};
    vesk::HostObject answer;
    answer.SetInt("faceCount", kFaces);
    answer.SetFloatArray("pointsPtr", FacePoints());
    for (int k = 1; k <= kFaces; ++k) {
      vesk::HostObject pose;
      pose.SetFloat("yaw", 0).SetFloat("pitch", 0).SetFloat("roll", 0).SetInt("faceID", k);
      answer.SetObject("face" + std::to_string(k), pose);
    }
    return vesk::HostResult::Object(answer);
  }
  void RenderEvent(int32_t) override {}
};

// An edit component that is prepared at once, so the intake's component switch runs to the
// face mask as it does with the ID-photo component.
class ReadyComponent final : public vesk::Component, public VeskEditEngine::Common::IEditComponentControl {
 public:
  void Prepare(vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int,
               std::span<const VeskEditEngine::VeskFaceFeature>, std::span<vesk::Mesh* const>,
               PreparedCallback completed) override {
    completed(nullptr);
  }
  bool OnTouchPositionChanged(vesk::Vector2, int32_t) override { return false; }
  void OnTouchPhaseChanged(int32_t) override {}
  bool OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) override { return false; }
  bool OnRequestFinalRenderedTexture(vesk::Texture*, vesk::RenderTexture*) override { return false; }
  void Cleanup(bool) override {}
};
constexpr const char* kIDPhotoTemplate = "VeskEditEngine/IDPhoto/Edit_IDPhoto";

// The edit scene with the working image and its faces; the intake has drawn one mask.
struct FaceMaskScene {
  FacesHost host;
  vesk::ScopedHostChannel hostScope{&host};
  std::unique_ptr<vesk::RenderTexture> screen;
  std::unique_ptr<vesk::Runtime> runtime = std::make_unique<vesk::Runtime>();
  std::optional<vesk::Runtime::Scope> scope{std::in_place, *runtime};
  EditSceneMessageController* controller = nullptr;
  std::unique_ptr<vesk::Texture2D> source;
  double now = 1;

  FaceMaskScene() {
    VeskEditEngine::VeskLogger::LogEnabled = false;
    vesk::ComponentTemplates::Register(kIDPhotoTemplate, [](vesk::Scene& scene, vesk::SceneObject* parent) {
      vesk::SceneObject& root = parent ? vesk::SceneObject::Create(*parent, "Edit_IDPhoto")
                                       : vesk::SceneObject::Create(scene, "Edit_IDPhoto");
      root.AddComponent<ReadyComponent>();
      return &root;
    });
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
    std::vector<uint8_t> grey(size_t(kWidth) * kHeight * 4, 128);
    source->LoadRawTextureData(grey);
    source->Apply();
    runtime->PostMessage(VeskEditEngine::Message::kEditSceneMessageControllerObject, "SetEditSourceTexture",
                         std::to_string(source->nativeTextureId()) + "," + std::to_string(kWidth) + "," +
                             std::to_string(kHeight));
    for (int i = 0; i < 8; ++i) Frame();
  }
  ~FaceMaskScene() {
    controller->CleanUp();
    scope.reset();
    {
      vesk::Runtime::Scope last(*runtime);
      runtime.reset();
    }
    vesk::Graphics::SetScreenTarget(nullptr);
    screen.reset();
    source.reset();
    vesk::ComponentTemplates::Unregister(kIDPhotoTemplate);
    VeskEditEngine::VeskLogger::LogEnabled = true;
  }
  void Frame() {
    now += 1.0 / 60;
    runtime->RunFrame(now);
  }
  // Starts the face-mask task as a component switch does; it records the list at once and
  // completes at the end of the next frame.
  void StartMask(int* completed) {
    vesk::StartTask("RenderingFaceMask", controller->RenderingFaceMask([completed] { ++*completed; }));
  }
};

// Panel 0 marks skin on both cheeks of every face, panel 2 the eyes on the pupils, and
// every panel is empty far from the faces. Empty when the mask is right.
std::string CheckMask(const EditSceneMessageController& controller) {
  if (!controller.faces().faceMaskTexture()) return "no face mask";
  if (controller.faces().facesDatas().size() != kFaces) return "the faces were not detected";
  const FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize(controller.source().orgTextureSize());
  vesk::RenderTexture& mask = *controller.faces().faceMaskTexture();
  if (mask.width() != size.width() || mask.height() != size.height) return "the mask has the wrong size";
  std::unique_ptr<vesk::Texture2D> read = VeskEditEngine::EditExtensionMethold::ToTexture2D(mask);
  if (!read) return "the mask cannot be read back";
  const std::span<const uint8_t> px = read->GetRawTextureData();
  auto at = [&](int panel, vesk::Vector2 canvas, int channel) {
    const float nx = canvas.x / kWidth + 0.5f, ny = canvas.y / kHeight + 0.5f;
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = std::clamp(int(nx * size.panelWidth) + dx, 0, size.panelWidth - 1);
        const int y = std::clamp(int(ny * size.height) + dy, 0, size.height - 1);
        best = std::max<int>(best, px[(size_t(y) * mask.width() + panel * size.panelWidth + x) * 4 + channel]);
      }
    }
    return best;
  };
  for (const VeskEditEngine::VeskFaceFeature& face : controller.faces().facesDatas()) {
    const auto& L = face.OrgPoints;
    if (at(0, (L[4] + L[82]) * 0.5f, 0) < 200 || at(0, (L[30] + L[83]) * 0.5f, 0) < 200) return "no skin on a cheek";
    if (at(2, L[74], 2) < 200 || at(2, L[77], 2) < 200) return "no eye on a pupil";
  }
  for (int panel = 0; panel < 3; ++panel) {
    for (int channel = 0; channel < 4; ++channel) {
      if (at(panel, {-kWidth * 0.45f, -kHeight * 0.45f}, channel) != 0) return "a panel is not empty outside the faces";
    }
  }
  return {};
}

// What the mask draws, as plain full-target copies of a mask-image-sized texture: one per
// face into each of three pooled panels, then the three panels into the mask, each copy
// finished on its own (a software rasteriser partly drops copies over the same target
// that are finished only once). Best of a few.
double CopiesSeconds(FaceMaskSize size) {
  vesk::Texture2D image(512, 512);
  image.Apply();
  vesk::RenderTexture mask(size.width(), size.height, 0);
  mask.Create();
  double best = 1e9;
  for (int run = 0; run < 8; ++run) {
    const auto start = Clock::now();
    vesk::RenderTexture* panels[3];
    for (vesk::RenderTexture*& panel : panels) {
      panel = vesk::RenderTexture::GetTemporary(size.panelWidth, size.height, 0);
      for (int f = 0; f < kFaces; ++f) vesk::Graphics::Blit(&image, panel), vesk::Graphics::Finish();
    }
    for (vesk::RenderTexture* panel : panels) vesk::Graphics::Blit(panel, &mask), vesk::Graphics::Finish();
    best = std::min(best, Seconds(start, Clock::now()));
    for (vesk::RenderTexture* panel : panels) vesk::RenderTexture::ReleaseTemporary(panel);
  }
  return best;
}

// The set-up part of a mask alone: the six materials and the three mask images loaded and
// uploaded, then let go as the frame after a mask does. Best of a few.
double SetupSeconds(EditSceneMessageController& controller) {
  double best = 1e9;
  for (int run = 0; run < 4; ++run) {
    const auto start = Clock::now();
    controller.InitFaceInfos();
    vesk::Graphics::Finish();
    best = std::min(best, Seconds(start, Clock::now()));
    controller.ReleaseFaceMaskRenderingResources();
  }
  return best;
}

// One engine frame of the scene, without a mask. Best of a few.
double PlainFrameSeconds(FaceMaskScene& scene) {
  double best = 1e9;
  for (int run = 0; run < 8; ++run) {
    const auto start = Clock::now();
    scene.Frame();
    vesk::Graphics::Finish();
    best = std::min(best, Seconds(start, Clock::now()));
  }
  return best;
}

// One context for the whole run: the graphics layer keeps shaders and its copy quad
// between benchmarks.
vesk::gl::EglContext* Context() {
  static const std::unique_ptr<vesk::gl::EglContext> context = vesk::gl::EglContext::CreateSurfaceless();
  return context.get();
}

bool Setup(benchmark::State& state, std::unique_ptr<FaceMaskScene>& scene) {
  if (!Context()) {
    state.SkipWithError("no GL context");
    return false;
  }
  scene = std::make_unique<FaceMaskScene>();
  if (const std::string fault = CheckMask(*scene->controller); !fault.empty()) {
    state.SkipWithError(("the intake's face mask is wrong: " + fault).c_str());
    return false;
  }
  return true;
}

void BM_FaceMaskRender(benchmark::State& state) {
  std::unique_ptr<FaceMaskScene> scene;
  if (!Setup(state, scene)) return;
  const FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize(scene->controller->source().orgTextureSize());
  const double copies = CopiesSeconds(size);
  const double plain = PlainFrameSeconds(*scene);
  const double setup = SetupSeconds(*scene->controller);

  int completed = 0;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    scene->StartMask(&completed);
    scene->Frame();
    vesk::Graphics::Finish();
    const double seconds = Seconds(start, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
    scene->Frame();  // frees the materials, the loader and the panels
  }
  if (completed != runs) {
    state.SkipWithError("a face-mask task did not complete in its frame");
    return;
  }
  if (const std::string fault = CheckMask(*scene->controller); !fault.empty()) {
    state.SkipWithError(("the timed face mask is wrong: " + fault).c_str());
    return;
  }
  const double extra = std::max(0.0, total / runs - plain);
  state.counters["mask_frame_ms"] = total / runs * 1e3;
  state.counters["plain_frame_ms"] = plain * 1e3;
  state.counters["mask_ms"] = extra * 1e3;
  state.counters["setup_ms"] = setup * 1e3;
  state.counters["copies_ms"] = copies * 1e3;
  state.counters["ratio_vs_copies"] = extra / copies;
}
BENCHMARK(BM_FaceMaskRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FaceMaskDraw(benchmark::State& state) {
  std::unique_ptr<FaceMaskScene> scene;
  if (!Setup(state, scene)) return;
  const FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize(scene->controller->source().orgTextureSize());
  const double copies = CopiesSeconds(size);

  // The list stays recorded until the task's frame has run: replay it meanwhile.
  int completed = 0;
  scene->StartMask(&completed);
  vesk::Camera& camera = *scene->controller->sceneObjects().ExtensionRenderCamera;
  camera.Render();  // warm-up
  vesk::Graphics::Finish();
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    camera.Render();
    vesk::Graphics::Finish();
    const double seconds = Seconds(start, Clock::now());
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  scene->Frame();
  scene->Frame();
  if (completed != 1) {
    state.SkipWithError("the face-mask task did not complete");
    return;
  }
  if (const std::string fault = CheckMask(*scene->controller); !fault.empty()) {
    state.SkipWithError(("the replayed face mask is wrong: " + fault).c_str());
    return;
  }
  state.counters["draw_ms"] = total / runs * 1e3;
  state.counters["copies_ms"] = copies * 1e3;
  state.counters["ratio_vs_copies"] = (total / runs) / copies;
}
BENCHMARK(BM_FaceMaskDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
