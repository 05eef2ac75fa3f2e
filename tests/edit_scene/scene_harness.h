#pragma once

// The whole edit scene as the engine builds it (EditSceneBuilder plus the message routes),
// a recording host, a private persistent-data folder, and a scripted edit component
// registered under the ID-photo template path. Messages go through the runtime's queue and
// router exactly as a host's do, and frames run on a controlled clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "components/i_step_control.h"
#include "components/interface_id_photo_controller.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_message_routes.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/image.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Message::scene_test {

// What the scripted component does; reset for every test.
struct ComponentScript {
  enum class Prepare { AtOnce, Never, Throw };
  Prepare prepare = Prepare::AtOnce;
  // Draws the final picture into the destination (which it may resize) and answers true;
  // empty: answers false.
  std::function<bool(vesk::Texture* source, vesk::RenderTexture* dest)> finalRender;
  bool canMoveNext = false;
  bool canMovePrevious = false;
  // Every call the component received, as text ("SetStrengthWithMode(2,mopi,0.6,true)").
  std::vector<std::string> calls;
  int cleanups = 0;
  int alive = 0;

  static ComponentScript& Get();
};

// An edit component with every interface the controller forwards to.
class ScriptedComponent : public vesk::Component,
                          public Common::IEditComponentControl,
                          public IDPhoto::InterfaceIDPhotoController,
                          public BasicBrush::IBasicBrushControl,
                          public StepControl::IStepControl {
 public:
  ScriptedComponent();
  ~ScriptedComponent() override;

  void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) override;
  bool OnTouchPositionChanged(vesk::Vector2, int32_t) override { return false; }
  void OnTouchPhaseChanged(int32_t) override {}
  bool OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) override { return false; }
  bool OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) override;
  void Cleanup(bool fullyCleanup) override;

  void SetRenderingParams(const std::string& args) override;
  void SetStrengthWithMode(int32_t type, const std::string& name, float strength, bool isSingleClick) override;
  void CancelStyleMakeup() override;
  void SetBackgroundMaskTexture(int32_t tid, int32_t width, int32_t height, int32_t enhanceOperatorSize) override;
  void SetBackgroundMaskTexture(const std::string& path, int32_t width, int32_t height,
                                int32_t enhanceOperatorSize) override;
  void SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex) override;
  void SetChangeBackground(int32_t mode, vesk::Color color1, vesk::Color color2) override;
  void ChangeMakeup(const std::string& makeupArgs, std::function<void()> callback) override;
  void CancleSticker() override;
  void UpdateStickerTransformation(const std::string& path, vesk::Vector2 normalizePos, float rotateAngle,
                                   float scale) override;
  void ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep) override;
  void OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) override;
  void RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) override;
  void ResetToPreviewTexture(const std::string& args) override;
  void ShowBrushMask(bool isShow) override;
  void ClearBrush() override;

  void SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool isEnterBrushMode) override;
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) override;
  void SetBrush(const std::string& para) override;
  void SetBrushEffectIntensity(float v) override;
  void SetBrushColor(vesk::Color brushColor) override;
  void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) override;
  void ResetBrushMask() override;

  void MoveNext() override;
  void MovePrevious() override;
  bool CanMoveNext() override { return ComponentScript::Get().canMoveNext; }
  bool CanMovePrevious() override { return ComponentScript::Get().canMovePrevious; }

  vesk::RenderTexture* faceMask = nullptr;

 private:
  std::unique_ptr<vesk::Material> output_;
};

// Only the component interface: ID-photo messages do nothing, brush messages fail.
class BareComponent : public vesk::Component, public Common::IEditComponentControl {
 public:
  void Prepare(vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int,
               std::span<const VeskFaceFeature>, std::span<vesk::Mesh* const>,
               PreparedCallback completed) override {
    completed(nullptr);
  }
  bool OnTouchPositionChanged(vesk::Vector2, int32_t) override { return false; }
  void OnTouchPhaseChanged(int32_t) override {}
  bool OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) override { return false; }
  bool OnRequestFinalRenderedTexture(vesk::Texture*, vesk::RenderTexture*) override { return false; }
  void Cleanup(bool) override {}
};

// A recording host that can also act during a call, as a real host copies a reported
// texture while the engine waits.
class TestHost : public vesk::RecordingHostChannel {
 public:
  std::function<void(const Entry& call)> onCall;
  vesk::HostResult Call(std::string_view className, std::string_view methodName,
                        std::span<const vesk::HostValue> args) override {
    vesk::HostResult result = RecordingHostChannel::Call(className, methodName, args);
    if (onCall) onCall(log().back());
    return result;
  }
};

class SceneTest : public vesk::test::GlTest {
 protected:
  static constexpr int kScreenW = 1080, kScreenH = 1920;
  static constexpr const char* kIDPhotoPath = "VeskEditEngine/IDPhoto/Edit_IDPhoto";

  enum class Template { Scripted, Bare, Empty, Missing };

  void SetUp() override;
  void TearDown() override;

  // What the ID-photo template path builds.
  void UseTemplate(Template kind);

  // EditEngineLaunch as EditController does it.
  void Launch();
  // A host message through the queue and router; runs at the next frame.
  void Post(const std::string& method, std::optional<std::string> argument = std::string());
  // Post, then one frame.
  void Send(const std::string& method, std::optional<std::string> argument = std::string());
  void Frame();
  void Frames(int n);

  // Writes `image` as a PNG under the test's folder and returns its path.
  std::string WritePicture(const std::string& name, const vesk::Image& image);
  // Sends a picture file as the source and runs frames until the component is prepared.
  void SetSource(const vesk::Image& image, int rotateDegree = 0);

  vesk::Image WorkingImage();
  // "HostEditCallback.onEditImagedSavedSuccess(...)" and so on, in order.
  std::vector<std::string> HostCalls() const;
  std::vector<std::string> HostCallsOf(const std::string& method) const;
  size_t CountHostCalls(const std::string& method) const { return HostCallsOf(method).size(); }

  // A picture whose pixels all differ, so any turn or flip shows.
  static vesk::Image Gradient(int width, int height);

  vesk::test::LogCapture log_;
  std::filesystem::path folder_;
  // The host outlives the runtime, whose scene may still call it while going down.
  TestHost host_;
  vesk::ScopedHostChannel hostScope_{&host_};
  // The view the on-screen camera draws into, as the engine has on Linux.
  std::unique_ptr<vesk::RenderTexture> screen_;
  std::unique_ptr<vesk::Runtime> runtime_;
  std::optional<vesk::Runtime::Scope> scope_;
  vesk::SceneObject* root_ = nullptr;
  EditSceneMessageController* controller_ = nullptr;
  double now_ = 10;
};

}  // namespace VeskEditEngine::Message::scene_test
