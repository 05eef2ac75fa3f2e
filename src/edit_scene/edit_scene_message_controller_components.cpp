// Edit components: the template loader, releasing one component and preparing the next.
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/i_edit_component_control.h"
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

std::string Format(std::string text, const std::string& a, const std::string& b = {}) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

vesk::Vector2Int Truncated(vesk::Vector2 v) { return {static_cast<int>(v.x), static_cast<int>(v.y)}; }

}  // namespace

void EditSceneMessageController::InitializeEditComponentLoader() {
  vesk::Scene* scene = &sceneObject().scene();
  editComponentLoader = std::make_unique<ComponentLoader>(
      [scene](const std::string& path) -> vesk::SceneObject* {
        if (path.empty()) return nullptr;
        return vesk::ComponentTemplates::Instantiate(path, *scene);
      },
      [](vesk::SceneObject* const& instance) { vesk::ComponentTemplates::DestroyInstance(instance); });
}

void EditSceneMessageController::EditComponetLoaderCleanup() {
  if (!editComponentLoader) return;
  editComponentLoader->Cleanup(false);
  editComponentLoader.reset();
}

void EditSceneMessageController::SetCurrentEditMode(VeskEditComponentMode v) {
  if (v == _currentEditMode) return;
  if (_currentEditMode != VeskEditComponentMode::None && editComponentLoader) {
    const std::string path(VeskEditComponentModeToPrefabPath(_currentEditMode));
    if (editComponentLoader->IsCached(path)) {
      if (vesk::SceneObject* instance = editComponentLoader->LoadResource(path)) instance->SetActive(false);
    }
    if (editComponentControl) {
      Common::IEditComponentControl* released = editComponentControl;
      editComponentControl = nullptr;
      try {
        released->Cleanup(true);
      } catch (const std::exception& failure) {
        VeskLogger::LogError(std::string("Releasing the edit component failed: ") + failure.what());
      }
    }
    editComponentLoader->UnLoadResource(path);
    BasicBrushCleanup(false);
    VeskLogger::Log(Format("编辑模块发生更改,自动释放{0}", VeskEditComponentModeName(_currentEditMode)));
  }
  _currentEditMode = v;
  // A preparation still under way belongs to the component just released.
  ++componentSwitchSerial_;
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
  const std::string name = VeskEditComponentModeName(tEditMode);
  // The completion runs once, whether the component answers, fails, or both.
  auto done = std::make_shared<bool>(false);
  auto complete = [completed, done](vesk::Material* m) {
    if (*done || !completed) return;
    *done = true;
    completed(m);
  };
  VeskLogger::Log("进入切换编辑模式");
  VeskLogger::Log("准备加载：" + name);
  try {
    const std::string path(VeskEditComponentModeToPrefabPath(tEditMode));
    VeskLogger::Log("获取tEditMode地址" + path);
    vesk::SceneObject* instance = editComponentLoader ? editComponentLoader->LoadResource(path) : nullptr;
    VeskLogger::Log("加载targetPrefab");
    if (!instance) {
      VeskLogger::Log("加载模块prefab:   为空" + path);
      return;
    }
    instance->SetParent(EditModeComponentContainer);
    instance->localPosition = {};
    instance->SetActive(true);
    VeskLogger::Log("模式切换中，加载模块prefab:" + path);
    auto* control = instance->GetComponent<Common::IEditComponentControl>();
    VeskLogger::Log("模式切换中，获取模块Control:" + path);
    for (vesk::Camera* camera : {MainRenderCamera, ExtensionRenderCamera}) {
      if (camera) camera->RemoveAllCommandBuffers();
    }
    if (!control) {
      VeskLogger::Log(Format("模式 {0} 切换失败 ，获取模块Control：{1} 失败", name, path));
      complete(nullptr);
      return;
    }
    VeskLogger::Log("模式切换中，开始prepare数据:" + path);
    const uint64_t serial = componentSwitchSerial_;
    std::weak_ptr<char> session = Session();
    const std::vector<vesk::Mesh*> meshes = FaceMeshPointers();
    control->Prepare(targetTexture, ExtensionRenderCamera, Truncated(OriginalCanvasSize), Truncated(ScreenSize),
                     facesDatas, meshes, [this, control, path, serial, session, complete](vesk::Material* m) {
                       // A component released in the meantime answers for nobody.
                       if (session.expired() || serial != componentSwitchSerial_) return;
                       VeskLogger::Log("模式切换中，完成prepare数据:" + path);
                       editComponentControl = control;
                       complete(m);
                     });
  } catch (const std::exception& failure) {
    VeskLogger::Log(Format("模式 {0} 切换失败 ，{1}", name, failure.what()));
    complete(nullptr);
  }
}

}  // namespace VeskEditEngine::Message
