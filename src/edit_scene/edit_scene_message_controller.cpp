#include "edit_scene/edit_scene_message_controller.h"

#include "algorithms/extension_methold.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/frame_rate_overlay.h"
#include "components/i_edit_component_control.h"
#include "face_model/vesk_face_feature.h"
#include "history/auto_cached_loader.h"
#include "history/step_manager_basic.h"
#include "history/vesk_cache_folder.h"
#include "host_bridge/vesk_logger.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/input/gesture_recognizer.h"
#include "platform/runtime/screen.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

namespace EM = Common::ExtensionMethold;

const int EditSceneMessageController::Rotate = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_ROTATE = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_X = vesk::Shader::PropertyToID("_FlipX");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_Y = vesk::Shader::PropertyToID("_FlipY");

EditSceneMessageController::EditSceneMessageController()
    : componentMessages_(components_, [this](vesk::Vector2 screenPoint) {
        return ScreenCoordsPointToNormalizedCanvasCoordsPoint(screenPoint, true);
      }) {}

EditSceneMessageController::~EditSceneMessageController() {
  session_.reset();
  // Held only while reported; a pooled target goes back to the pool.
  if (_tempScreenSizeTexture) vesk::RenderTexture::ReleaseTemporary(_tempScreenSizeTexture);
  for (vesk::RenderTexture* panel : tempRenderFaceMaskTextures1) {
    if (panel) vesk::RenderTexture::ReleaseTemporary(panel);
  }
  // The components go with their scene objects; the loader must not destroy them again.
  components_.Forget();
}

void EditSceneMessageController::AdoptSceneAssets(std::unique_ptr<EditSceneAssets> assets) {
  sceneAssets_ = std::move(assets);
}

void EditSceneMessageController::StartControllerTask(const char* name, vesk::Task task) {
  vesk::StartTask(std::string("EditSceneMessageController.") + name, std::move(task));
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void EditSceneMessageController::Preload() {
  CleanUp();
  InitFaceInfos();
  InitializeGestureRecognizer();
  InitializeEditComponentLoader();
  InitializeBasicBrush();
  VeskLogger::Log("编辑预加载 [GestureRecognizer],[EditComponentLoader],[BasicBrush]");
}

namespace {

// Frees a render target the way the scene's owner does before dropping it: released and
// shrunk first, so no GPU memory outlives the call even if something still refers to it.
void DestroyRenderTarget(std::unique_ptr<vesk::RenderTexture>& target) {
  if (!target) return;
  // The active target would be made again as soon as it is released.
  if (vesk::RenderTexture::active() == target.get()) vesk::RenderTexture::SetActive(nullptr);
  target->Release();
  target->SetSize(1, 1);
  target->Create();
  target->Release();
  target.reset();
}

void ResetCamera(vesk::Camera* camera) {
  if (!camera) return;
  camera->RemoveAllCommandBuffers();
  camera->sceneObject().localPosition = {};
  camera->SetEnabled(false);
}

}  // namespace

void EditSceneMessageController::CleanUp() {
  SetCurrentEditMode(VeskEditComponentMode::None);
  VeskLogger::Log("执行编辑释放动作");
  // Tasks of the session that ends here never resume.
  session_ = std::make_shared<char>(0);

  vesk::RenderTexture::SetActive(nullptr);

  facesDatas.clear();
  if (stepManager) stepManager->Cleanup();
  stepManager.reset();
  if (cacheFolder) cacheFolder->Cleanup();
  cacheFolder.reset();
  m_faceMeshs.clear();
  if (MainRenderCamera) MainRenderCamera->SetEnabled(false);

  // A face mask that was still being drawn leaves nothing behind either.
  ReleaseFaceMaskRenderingResources();
  DestroyRenderTarget(faceMaskTexture);
  if (CurrentTexture) {
    DestroyRenderTarget(CurrentTexture);
    VeskLogger::Log("释放currentTex");
  }

  CurrentDevicePerformanceLevel = VeskDevicePerformanceLevel::High;
  CanvasMaxScale = 1;
  CanvasMinScale = 1;

  GestureRecognizerCleanup();
  BasicBrushCleanup(true);
  if (backgroundController) backgroundController->Cleanup();

  components_.ReleaseActive();
  SetCurrentEditMode(VeskEditComponentMode::None);

  ResetCamera(MainRenderCamera);
  ResetCamera(ExtensionRenderCamera);
  if (MagnifierRenderCamera) {
    MagnifierRenderCamera->sceneObject().localPosition = {};
    MagnifierRenderCamera->SetEnabled(false);
    MagnifierRenderCamera->SetTargetTexture(nullptr);
  }

  OriginalCanvasSize = {};
  // The picture is gone: the next frames must not fit the view to its size again.
  OriginalTextureSize = {};
  orgTextureSize = {};
  currentCanvasSize = {};
  currentCanvasScale = 1;
  currentCanvasOffset = {};
  ScreenSize = {};

  if (finalRenderedTextureTemp) {
    finalRenderedTextureTemp->Release();
    finalRenderedTextureTemp.reset();
  }
  if (_tempScreenSizeTexture) {
    vesk::RenderTexture::ReleaseTemporary(_tempScreenSizeTexture);
    _tempScreenSizeTexture = nullptr;
  }
  if (magnifierRenderTexture) {
    magnifierRenderTexture->Release();
    magnifierRenderTexture.reset();
  }

  EditComponetLoaderCleanup();
}

// ---------------------------------------------------------------------------------------
// Engine settings and debug mode

void EditSceneMessageController::SetDevicePerformanceLevel(std::string_view str) {
  if (str.empty()) return;
  const int32_t level = EM::intValue(str);
  CurrentDevicePerformanceLevel = static_cast<VeskDevicePerformanceLevel>(level);
  const char* name = level == 0 ? "High" : level == 1 ? "Normal" : "Low";
  VeskLogger::Log(std::string("设置设备性能等级: ") + name);
}

void EditSceneMessageController::SetDebugMode(std::string_view v) {
  if (v.empty()) return;
  const bool debug = EM::intValue(v) == 1;
  VeskLogger::LogEnabled = debug;
  if (frameRateOverlay) frameRateOverlay->SetEnabled(debug);
}

// ---------------------------------------------------------------------------------------
// Frame update

void EditSceneMessageController::Update() {
  const int screenWidth = vesk::Screen::width();
  const int screenHeight = vesk::Screen::height();
  if (screenWidth != static_cast<int>(ScreenSize.x) || screenHeight != static_cast<int>(ScreenSize.y)) {
    VeskLogger::Log("检测到ScreenSize发生变化,开始更新画布及视口");
    UpdateTavoEditCameraViewPort(OriginalTextureSize, currentCanvasOffset, currentCanvasScale, 0,
                                 Common::Ease::OutCubic);
  }
  if (canvasAnimationState.Enable) AdvanceCanvasAnimation();
  if (isRepaintFaceMesh) ReleaseFaceMaskRenderingResources();
}

}  // namespace VeskEditEngine::Message
