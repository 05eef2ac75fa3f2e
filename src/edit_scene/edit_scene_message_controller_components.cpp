// Switching edit components: the component host loads, prepares and releases them; the
// controller fits the canvas to the new one and hands it the face mask.
#include <cstdint>
#include <limits>
#include <string>

#include "algorithms/extension_methold.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

namespace {

// Replaces the first "{0}" only, 3 being the length of that placeholder; text without one comes
// back unchanged. "mode {0} failed" with "X" gives "mode X failed".
std::string Format(std::string text, const std::string& a) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  return text;
}

}  // namespace

// Preload calls this after CleanUp, which ends with the matching loader cleanup.
void EditSceneMessageController::InitializeEditComponentLoader() {
  components_.InitializeLoader(sceneObject().scene());
}

void EditSceneMessageController::EditComponetLoaderCleanup() { components_.CleanupLoader(); }

void EditSceneMessageController::SetFaceMaskTexture(vesk::RenderTexture* tex) {
  componentMessages_.SetFaceMaskTexture(tex);
}

// The callback passes false to BasicBrushCleanup, unlike CleanUp, which passes true when the whole
// session ends.
void EditSceneMessageController::SetCurrentEditMode(VeskEditComponentMode v) {
  components_.SetMode(v, [this] { gestures_.BasicBrushCleanup(false); });
}

void EditSceneMessageController::ChangeEditComponent(std::string_view mode) {
  const int32_t value = Common::ExtensionMethold::intValue(mode);
  // The number is cast unchecked, so it may match no mode at all; the empty template path below
  // catches that. "2" goes on to the switch, while "9" is logged and leaves the current mode
  // alone.
  const auto requested = static_cast<VeskEditComponentMode>(value);
  // Normal has a template but is the engine's own resting state, not a host's choice.
  if (requested == VeskEditComponentMode::Normal || VeskEditComponentModeToPrefabPath(requested).empty()) {
    VeskLogger::LogError("ChangeEditComponent: no edit component for mode " + std::to_string(value));
    return;
  }
  ChangedToEditComponent(requested);
}

// Switches in stages: set the mode, load the component, fit the canvas and enable the cameras,
// render the face mask, and only then tell the host that the component is prepared. The later
// stages run in callbacks, so the switch may still be under way when this returns.
void EditSceneMessageController::ChangedToEditComponent(VeskEditComponentMode mode) {
  const std::string name = VeskEditComponentModeName(mode);
  VeskLogger::Log("准备进行模式切换：" + name);
  // Without a working image the mode stays as it was and the host gets no prepared call.
  if (!source_.CurrentTexture()) {
    VeskLogger::Log(Format("编辑模式 {0} 切换失败 , 原图为空 ", name));
    return;
  }
  // A repeated request loads nothing, but the host still gets its answer.
  if (mode == CurrentEditMode()) {
    vesk::RenderTexture::DropReserve();
    VeskLogger::Log("发现模式相同，出现重复调用Tavo模式：" + name);
    CallEditNativeAPI::TavoEditComponentPrepared(static_cast<int32_t>(CurrentEditMode()));
    return;
  }
  stopwatch.Restart();
  // Set before loading, because the callbacks below read CurrentEditMode() for the new mode.
  SetCurrentEditMode(mode);
  VeskLogger::Log("模式切换开始");
  std::weak_ptr<char> session = parts_.session.Token();
  ChangeEditComponentMode(CurrentEditMode(), source_.CurrentTexture(), [this, session](vesk::Material* m) {
    if (session.expired()) return;
    VeskLogger::Log("准备画布开始1");
    const EditSceneObjects& scene = parts_.scene;
    // Normal mode with history entries is the one case that leaves the background texture alone;
    // other modes, or Normal with an empty history, update it.
    if (scene.backgroundController && (CurrentEditMode() != VeskEditComponentMode::Normal || !history_.HasEntries())) {
      scene.backgroundController->UpdateBackgroundTexture(m, source_.CurrentTexture());
    }
    const vesk::Vector2 screen = canvas_.ScreenSize();
    // Starts from the canvas's current size, offset and scale, with the middle of the screen as a
    // reference point: (540, 1200) on a 1080 by 2400 screen. An empty result leaves the canvas
    // untouched.
    if (auto fit =
            canvas_.CalculateCanvasTransform(canvas_.currentCanvasSize(), canvas_.currentCanvasOffset(),
                                             canvas_.currentCanvasScale(), canvas_.OriginalCanvasSize(), screen, 0, 0,
                                             screen * 0.5f, 1, 0, std::numeric_limits<float>::max(), false)) {
      canvas_.UpdateCanvasTranform(*fit, screen, false, false);
    }
    // Without a material (a failed switch) the original picture stays on screen, rather
    // than an effect quad with nothing to draw.
    if (scene.backgroundController && m) scene.backgroundController->ShowOriginalTexture(false);
    VeskLogger::Log("画布准备完成");
    // The cameras are enabled only once the background and canvas are set, so they do not draw the
    // new mode on an unfitted canvas.
    if (scene.MainRenderCamera) scene.MainRenderCamera->SetEnabled(true);
    if (scene.ExtensionRenderCamera) scene.ExtensionRenderCamera->SetEnabled(true);
    // Stopped before the face mask is rendered, so the time logged at the end covers loading and
    // canvas set-up only.
    stopwatch.Stop();
    // The component has made its targets: what it did not take is not needed.
    vesk::RenderTexture::DropReserve();
    StartSceneTask("RenderingFaceMask", faces_.RenderingFaceMask([this] {
      // The mask is handed over before the host hears that the component is prepared. With no mask
      // texture that step is skipped, but the host is still told.
      if (vesk::RenderTexture* mask = faces_.faceMaskTexture()) SetFaceMaskTexture(mask);
      CallEditNativeAPI::TavoEditComponentPrepared(static_cast<int32_t>(CurrentEditMode()));
      VeskLogger::Log("模式切换完成：" + VeskEditComponentModeName(CurrentEditMode()) + ",耗时：" +
                      std::to_string(static_cast<int64_t>(stopwatch.ElapsedMilliseconds())) + " ms");
    }));
  });
}

void EditSceneMessageController::ChangeEditComponentMode(VeskEditComponentMode tEditMode,
                                                         vesk::RenderTexture* targetTexture,
                                                         std::function<void(vesk::Material*)> completed) {
  const std::vector<vesk::Mesh*> meshes = faces_.FaceMeshPointers();
  Components::EditComponentHost::PrepareInputs inputs;
  inputs.workingImage = targetTexture;
  inputs.offscreenCamera = parts_.scene.ExtensionRenderCamera;
  inputs.onscreenCamera = parts_.scene.MainRenderCamera;
  inputs.container = parts_.scene.EditModeComponentContainer;
  inputs.canvasSize = canvas_.OriginalCanvasSize();
  inputs.screenSize = canvas_.ScreenSize();
  inputs.faces = faces_.facesDatas();
  inputs.meshes = meshes;
  std::weak_ptr<char> session = parts_.session.Token();
  // Captures the token and the callback but not this, so a load that finishes after the session
  // has ended touches nothing of the controller. An empty callback is allowed.
  components_.Load(tEditMode, inputs, [session, completed = std::move(completed)](vesk::Material* m) {
    if (!session.expired() && completed) completed(m);
  });
}

}  // namespace VeskEditEngine::Message
