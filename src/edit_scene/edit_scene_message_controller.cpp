/*
 * Runs the life of an edit session and holds the owners that do the work. The constructor
 * publishes the owners through parts_, AttachScene adds the scene's objects, and Preload then
 * clears any earlier session before it sets up faces, gestures, the component loader and the
 * brush. Work that finishes later holds a weak session token, which CleanUp and the destructor
 * invalidate so that late results are dropped. Update advances the canvas and then the faces.
 */
#include "edit_scene/edit_scene_message_controller.h"

#include "algorithms/extension_methold.h"
#include "components/edit_component_registry.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/frame_rate_overlay.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/shader_warm_up.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

namespace EM = Common::ExtensionMethold;

// Looked up during static initialisation, so PropertyToID has to work before any controller
// exists.
const int EditSceneMessageController::Rotate = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_ROTATE = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_X = vesk::Shader::PropertyToID("_FlipX");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_Y = vesk::Shader::PropertyToID("_FlipY");

// Prefixes the task's name with the class: "RenderingFaceMask" runs as
// "EditSceneMessageController.RenderingFaceMask".
void StartSceneTask(const char* name, vesk::Task task) {
  vesk::StartTask(std::string("EditSceneMessageController.") + name, std::move(task));
}

// The owners were built with a reference to parts_ while these pointers were still unset, so their
// constructors must not follow them. The pointers and the lambda refer to this very object, which
// therefore must stay at one address. canvas_ is declared before componentMessages_ and so
// outlives the lambda that uses it.
EditSceneMessageController::EditSceneMessageController()
    : componentMessages_(components_, [this](vesk::Vector2 screenPoint) {
        return canvas_.ScreenCoordsPointToNormalizedCanvasCoordsPoint(screenPoint, true);
      }) {
  parts_.controller = this;
  parts_.source = &source_;
  parts_.canvas = &canvas_;
  parts_.gestures = &gestures_;
  parts_.magnifier = &magnifier_;
  parts_.history = &history_;
  parts_.output = &output_;
  parts_.faces = &faces_;
  parts_.components = &components_;
  parts_.componentMessages = &componentMessages_;
}

EditSceneMessageController::~EditSceneMessageController() {
  // Ended first, so that a callback arriving during teardown finds its token expired before the
  // members are destroyed.
  parts_.session.End();
  // The components go with their scene objects; the loader must not destroy them again.
  components_.Forget();
}

void EditSceneMessageController::AttachScene(const EditSceneObjects& objects, std::unique_ptr<EditSceneAssets> assets) {
  parts_.scene = objects;
  // Moving the unique_ptr does not move the assets, so the raw pointers copied into parts_.scene
  // stay valid as long as sceneAssets_ keeps them.
  sceneAssets_ = std::move(assets);
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void EditSceneMessageController::Preload() {
  // Has to come first: it also cleans up the component loader and the brush that the calls below
  // set up.
  CleanUp();
  faces_.InitFaceInfos();
  gestures_.InitializeGestureRecognizer();
  InitializeEditComponentLoader();
  gestures_.InitializeBasicBrush();
  // Before a photo arrives: its first render then does not wait for shader code.
  vesk::WarmUpShaders(Components::FirstRenderShaders());
  VeskLogger::Log("编辑预加载 [GestureRecognizer],[EditComponentLoader],[BasicBrush]");
}

namespace {

// Accepts null, since CleanUp may run before AttachScene has supplied the cameras.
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
  parts_.session.Renew();

  // Unbinds the active render target before the owners below release their textures.
  vesk::RenderTexture::SetActive(nullptr);

  const EditSceneObjects& scene = parts_.scene;
  history_.Cleanup();
  if (scene.MainRenderCamera) scene.MainRenderCamera->SetEnabled(false);
  faces_.Cleanup();
  source_.Release();

  // A level set by the host does not survive this reset, and Preload passes through here too, so
  // it must be sent again after either call.
  CurrentDevicePerformanceLevel_ = VeskDevicePerformanceLevel::High;
  canvas_.Reset();

  gestures_.GestureRecognizerCleanup();
  gestures_.BasicBrushCleanup(true);
  if (scene.backgroundController) scene.backgroundController->Cleanup();

  components_.ReleaseActive();
  SetCurrentEditMode(VeskEditComponentMode::None);

  ResetCamera(scene.MainRenderCamera);
  ResetCamera(scene.ExtensionRenderCamera);

  output_.Release();
  magnifier_.Release();

  // Comes after ReleaseActive, so the active component is let go before the loader is cleaned up.
  EditComponetLoaderCleanup();
}

// ---------------------------------------------------------------------------------------
// Engine settings and debug mode

void EditSceneMessageController::SetDevicePerformanceLevel(std::string_view str) {
  // Empty text keeps the current level. Other numbers are stored as given, while the log names 0
  // High, 1 Normal and anything else Low.
  if (str.empty()) return;
  const int32_t level = EM::intValue(str);
  CurrentDevicePerformanceLevel_ = static_cast<VeskDevicePerformanceLevel>(level);
  const char* name = level == 0 ? "High" : level == 1 ? "Normal" : "Low";
  VeskLogger::Log(std::string("设置设备性能等级: ") + name);
}

// Only the number 1 turns logging and the overlay on; any other number turns both off, and empty
// text changes nothing.
void EditSceneMessageController::SetDebugMode(std::string_view v) {
  if (v.empty()) return;
  const bool debug = EM::intValue(v) == 1;
  VeskLogger::LogEnabled = debug;
  if (FrameRateOverlay* overlay = parts_.scene.frameRateOverlay) overlay->SetEnabled(debug);
}

// ---------------------------------------------------------------------------------------
// Frame update

void EditSceneMessageController::Update() {
  canvas_.Update();
  faces_.Update();
}

}  // namespace VeskEditEngine::Message
