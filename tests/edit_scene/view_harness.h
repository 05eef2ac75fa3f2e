#pragma once

// A scene controller with just what its canvas, gesture and magnifier code touches: the
// three cameras, the background quads, a recording host and a scripted edit component,
// driven frame by frame with a controlled clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "components/edit_component_registry.h"
#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "platform/graphics/camera.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/input/input_state.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/component_templates.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Message::test {

using vesk::Vector2;

// An edit component that records what the controller tells it and answers from a script.
class FakeComponent : public Common::IEditComponentControl {
 public:
  struct TouchPosition {
    Vector2 point;
    int32_t phase;
  };
  struct ViewPort {
    Vector2 offset, tiling;
    float scale, minScale, maxScale;
    bool excuteFromAnimation;
  };

  bool consumeTouches = false;
  bool handleViewPort = false;
  bool failTouches = false;
  std::vector<TouchPosition> positions;
  std::vector<int32_t> phases;
  std::vector<ViewPort> viewPorts;

  void Prepare(vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int,
               std::span<const VeskFaceFeature>, std::span<vesk::Mesh* const>, PreparedCallback) override {}
  bool OnTouchPositionChanged(Vector2 v1, int32_t touchPhase) override {
    positions.push_back({v1, touchPhase});
    if (failTouches) throw std::runtime_error("brush exploded");
    return consumeTouches;
  }
  void OnTouchPhaseChanged(int32_t touchPhase) override {
    phases.push_back(touchPhase);
    if (failTouches) throw std::runtime_error("phase exploded");
  }
  bool OnViewPortChanged(Vector2 offset, Vector2 tiling, float scale, float minScale, float maxScale,
                         bool excuteFromAnimation) override {
    viewPorts.push_back({offset, tiling, scale, minScale, maxScale, excuteFromAnimation});
    return handleViewPort;
  }
  bool OnRequestFinalRenderedTexture(vesk::Texture*, vesk::RenderTexture*) override { return false; }
  void Cleanup(bool) override {}
};

// The same, able to take brush sizes.
class FakeBrushComponent : public FakeComponent, public BasicBrush::IBasicBrushControl {
 public:
  std::vector<std::pair<int32_t, float>> brushSizes;

  void SetCurrentBrushMode(BasicBrush::BasicBrushMode, bool) override {}
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) override {
    brushSizes.emplace_back(static_cast<int32_t>(brushMode), size);
  }
  void SetBrush(const std::string&) override {}
  void SetBrushEffectIntensity(float) override {}
  void SetBrushColor(vesk::Color) override {}
  void SetBrushMaskHighlightColor(vesk::Color, vesk::Color) override {}
  void ResetBrushMask() override {}
};

// What the template holds for a fake: a scene component that hands every call to the fake
// the test owns, so the test reads the fake after the scene has taken the component.
template <class Fake>
class ForwardingComponent : public vesk::Component, public Common::IEditComponentControl {
 public:
  explicit ForwardingComponent(Fake& fake) : fake_(fake) {}
  void Prepare(vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int,
               std::span<const VeskFaceFeature>, std::span<vesk::Mesh* const>, PreparedCallback completed) override {
    completed(nullptr);
  }
  bool OnTouchPositionChanged(Vector2 v1, int32_t touchPhase) override {
    return fake_.OnTouchPositionChanged(v1, touchPhase);
  }
  void OnTouchPhaseChanged(int32_t touchPhase) override { fake_.OnTouchPhaseChanged(touchPhase); }
  bool OnViewPortChanged(Vector2 offset, Vector2 tiling, float scale, float minScale, float maxScale,
                         bool excuteFromAnimation) override {
    return fake_.OnViewPortChanged(offset, tiling, scale, minScale, maxScale, excuteFromAnimation);
  }
  bool OnRequestFinalRenderedTexture(vesk::Texture* source, vesk::RenderTexture* dest) override {
    return fake_.OnRequestFinalRenderedTexture(source, dest);
  }
  void Cleanup(bool) override {}

 protected:
  Fake& fake_;
};

class ForwardingBrushComponent : public ForwardingComponent<FakeBrushComponent>, public BasicBrush::IBasicBrushControl {
 public:
  using ForwardingComponent::ForwardingComponent;
  void SetCurrentBrushMode(BasicBrush::BasicBrushMode mode, bool enter) override {
    fake_.SetCurrentBrushMode(mode, enter);
  }
  void SetBrushSize(BasicBrush::BasicBrushMode mode, float size) override { fake_.SetBrushSize(mode, size); }
  void SetBrush(const std::string& para) override { fake_.SetBrush(para); }
  void SetBrushEffectIntensity(float v) override { fake_.SetBrushEffectIntensity(v); }
  void SetBrushColor(vesk::Color c) override { fake_.SetBrushColor(c); }
  void SetBrushMaskHighlightColor(vesk::Color a, vesk::Color b) override { fake_.SetBrushMaskHighlightColor(a, b); }
  void ResetBrushMask() override { fake_.ResetBrushMask(); }
};

class ViewHarness : public vesk::test::GlTest {
 protected:
  static constexpr int kScreenW = 1080, kScreenH = 1920;
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    GlTest::SetUp();
    runtime_.SetScreenSize(kScreenW, kScreenH);
    root_ = &vesk::SceneObject::Create(runtime_.scene(), "EditEngine");
    controller_ = &root_->AddComponent<EditSceneMessageController>();
    EditSceneObjects objects;
    objects.MainRenderCamera = &AddCamera("MainRenderCamera");
    objects.ExtensionRenderCamera = &AddCamera("ExtensionRenderCamera");
    objects.MagnifierRenderCamera = &AddCamera("MagnifierRenderCamera");
    objects.MagnifierRenderCamera->SetEnabled(false);
    objects.backgroundController = &EditSceneBackgroundController::Create(*root_);
    controller_->AttachScene(objects, nullptr);
    controller_->InitializeGestureRecognizer();
    controller_->InitializeBasicBrush();
    SetScaleLimits(1, 10);
  }

  void TearDown() override {
    controller_->SetCurrentEditMode(VeskEditComponentMode::None);
    vesk::ComponentTemplates::Unregister(VeskEditComponentModeToPrefabPath(VeskEditComponentMode::IDPhoto));
  }

  // Makes `fake` the active edit component, the way the controller loads any component:
  // registered for a mode, loaded from its template and prepared. A brush fake offers the
  // brush interface as well.
  template <class Fake>
  void Install(Fake& fake) {
    using Forwarder = std::conditional_t<std::is_same_v<Fake, FakeBrushComponent>, ForwardingBrushComponent,
                                         ForwardingComponent<Fake>>;
    Components::RegisterEditComponent(
        {{VeskEditComponentMode::IDPhoto}, [&fake](vesk::Scene& scene, vesk::SceneObject* parent) {
           vesk::SceneObject& root =
               parent ? vesk::SceneObject::Create(*parent, "Fake") : vesk::SceneObject::Create(scene, "Fake");
           root.AddComponent<Forwarder>(fake);
           return &root;
         }, {}});
    if (!controller_->componentHost().HasLoader()) controller_->InitializeEditComponentLoader();
    controller_->SetCurrentEditMode(VeskEditComponentMode::None);
    controller_->SetCurrentEditMode(VeskEditComponentMode::IDPhoto);
    controller_->ChangeEditComponentMode(VeskEditComponentMode::IDPhoto, nullptr, {});
    ASSERT_NE(controller_->componentHost().active(), nullptr);
  }

  // The canvas scale limits, as the host sets them; the cameras keep their colours.
  void SetScaleLimits(float minScale, float maxScale) {
    const EditSceneObjects& scene = controller_->sceneObjects();
    const vesk::Color onScreen = scene.MainRenderCamera->backgroundColor;
    const vesk::Color background = scene.backgroundController->BackgroundColor;
    controller_->SetEditCanvasInfo(VeskLogger::TextOf(maxScale) + "," + VeskLogger::TextOf(minScale) + ",000000");
    scene.MainRenderCamera->backgroundColor = onScreen;
    scene.backgroundController->SetBackgroundColor(background);
  }

  vesk::Camera& AddCamera(const char* name) {
    vesk::SceneObject& object = vesk::SceneObject::Create(*root_, name);
    auto& camera = object.AddComponent<vesk::Camera>();
    camera.cullingMask = 1u << EditSceneBackgroundController::kCanvasLayer;
    return camera;
  }

  void Frame() {
    now_ += kFrame;
    runtime_.RunFrame(now_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // Fits the canvas to a picture of `size` at scale 1 and lets the fit land.
  void Fit(Vector2 size) {
    controller_->UpdateTavoEditCameraViewPort(size, {0, 0}, 1, 0, Common::Ease::OutCubic);
    Frames(2);
    host_.ClearLog();
  }

  // Puts the canvas at `scale` about the screen centre, at once.
  void Zoom(float scale, Vector2 offset = {0, 0}) {
    const Vector2 size = controller_->canvas().OriginalCanvasSize() * scale;
    controller_->UpdateCanvasTranform(size, offset, scale, controller_->canvas().ScreenSize(), false, false);
    Frame();
    host_.ClearLog();
  }

  void Touch(int finger, int32_t phase, Vector2 position) {
    vesk::InputState::Of(runtime_).QueueTouch(finger, phase, position);
  }

  // The host calls of one method, in order.
  std::vector<vesk::RecordingHostChannel::Entry> Calls(const std::string& method) const {
    std::vector<vesk::RecordingHostChannel::Entry> found;
    for (const auto& e : host_.log()) {
      if (e.methodName == method) found.push_back(e);
    }
    return found;
  }
  static float Arg(const vesk::RecordingHostChannel::Entry& e, size_t i) { return std::get<float>(e.args.at(i)); }

  // Runs a host message the way the router does: a failure is logged, never thrown on.
  template <class F>
  void Send(F&& message) {
    try {
      message();
    } catch (const std::exception& e) {
      vesk::log::warning(std::string("message failed: ") + e.what());
    }
  }

  // The host outlives the runtime, whose scene may still call it while going down.
  vesk::RecordingHostChannel host_;
  vesk::ScopedHostChannel hostScope_{&host_};
  vesk::Runtime runtime_;
  vesk::Runtime::Scope scope_{runtime_};
  vesk::SceneObject* root_ = nullptr;
  EditSceneMessageController* controller_ = nullptr;
  double now_ = 100;
};

}  // namespace VeskEditEngine::Message::test
