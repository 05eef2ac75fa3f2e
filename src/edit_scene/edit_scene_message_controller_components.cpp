// Edit components: the template loader, releasing one component and preparing the next.
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "components/i_edit_component_control.h"
#include "face_model/vesk_face_feature.h"
#include "history/auto_cached_loader.h"
#include "history/step_manager_basic.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/vesk_logger.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/resources/component_templates.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

namespace {

std::string Format(std::string text, const std::string& a) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  return text;
}

}  // namespace

void EditSceneMessageController::InitializeEditComponentLoader() {
  components_.InitializeLoader(sceneObject().scene());
}

void EditSceneMessageController::EditComponetLoaderCleanup() { components_.CleanupLoader(); }

void EditSceneMessageController::SetCurrentEditMode(VeskEditComponentMode v) {
  components_.SetMode(v, [this] { BasicBrushCleanup(false); });
}

void EditSceneMessageController::ChangedToEditComponent(VeskEditComponentMode mode) {
  const std::string name = VeskEditComponentModeName(mode);
  VeskLogger::Log("准备进行模式切换：" + name);
  if (!CurrentTexture) {
    VeskLogger::Log(Format("编辑模式 {0} 切换失败 , 原图为空 ", name));
    return;
  }
  if (mode == CurrentEditMode()) {
    VeskLogger::Log("发现模式相同，出现重复调用Tavo模式：" + name);
    CallEditNativeAPI::TavoEditComponentPrepared(static_cast<int32_t>(CurrentEditMode()));
    return;
  }
  stopwatch.Restart();
  SetCurrentEditMode(mode);
  VeskLogger::Log("模式切换开始");
  std::weak_ptr<char> session = Session();
  ChangeEditComponentMode(CurrentEditMode(), CurrentTexture.get(), [this, session](vesk::Material* m) {
    if (session.expired()) return;
    VeskLogger::Log("准备画布开始1");
    const bool hasHistoryEntries = stepManager && stepManager->CurrentStepCount() > 0;
    if (backgroundController &&
        (CurrentEditMode() != VeskEditComponentMode::Normal || !hasHistoryEntries)) {
      backgroundController->UpdateBackgroundTexture(m, CurrentTexture.get());
    }
    if (auto fit = CalculateCanvasTransform(currentCanvasSize, currentCanvasOffset, currentCanvasScale,
                                            OriginalCanvasSize, ScreenSize, 0, 0, ScreenSize * 0.5f, 1, 0,
                                            std::numeric_limits<float>::max(), false)) {
      UpdateCanvasTranform(*fit, ScreenSize, false, false);
    }
    // Without a material (a failed switch) the original picture stays on screen, rather
    // than an effect quad with nothing to draw.
    if (backgroundController && m) backgroundController->ShowOriginalTexture(false);
    VeskLogger::Log("画布准备完成");
    if (MainRenderCamera) MainRenderCamera->SetEnabled(true);
    if (ExtensionRenderCamera) ExtensionRenderCamera->SetEnabled(true);
    stopwatch.Stop();
    StartControllerTask("RenderingFaceMask", RenderingFaceMask([this] {
                          if (faceMaskTexture) SetFaceMaskTexture(faceMaskTexture.get());
                          CallEditNativeAPI::TavoEditComponentPrepared(static_cast<int32_t>(CurrentEditMode()));
                          VeskLogger::Log("模式切换完成：" + VeskEditComponentModeName(CurrentEditMode()) + ",耗时：" +
                                          std::to_string(static_cast<int64_t>(stopwatch.ElapsedMilliseconds())) +
                                          " ms");
                        }));
  });
}

void EditSceneMessageController::ChangeEditComponentMode(VeskEditComponentMode tEditMode,
                                                         vesk::RenderTexture* targetTexture,
                                                         std::function<void(vesk::Material*)> completed) {
  const std::vector<vesk::Mesh*> meshes = FaceMeshPointers();
  Components::EditComponentHost::PrepareInputs inputs;
  inputs.workingImage = targetTexture;
  inputs.offscreenCamera = ExtensionRenderCamera;
  inputs.onscreenCamera = MainRenderCamera;
  inputs.container = EditModeComponentContainer;
  inputs.canvasSize = OriginalCanvasSize;
  inputs.screenSize = ScreenSize;
  inputs.faces = facesDatas;
  inputs.meshes = meshes;
  std::weak_ptr<char> session = Session();
  components_.Load(tEditMode, inputs, [session, completed = std::move(completed)](vesk::Material* m) {
    if (!session.expired() && completed) completed(m);
  });
}

}  // namespace VeskEditEngine::Message
