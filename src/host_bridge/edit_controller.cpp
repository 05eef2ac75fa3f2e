#include "host_bridge/edit_controller.h"

#include <string>

#include "host_bridge/engine_environment.h"
#include "host_bridge/scene_message_manager.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {

void EditController::Start() {
  isLaunch = false;
  VeskLogger::Log(std::string("启动Start:") + (EditEngine ? EditEngine->name() : std::string()));
  EngineEnvironment::SetTargetFrameRate(60);
  if (EngineEnvironment::isDesktopEditor) EditEngineLaunch();
}

void EditController::EditEngineLaunch() {
  if (isLaunch) return;
  VeskLogger::Log("启动EditEngineLaunch");
  // A scene built without its root or controller cannot launch; stay unlaunched so a
  // later launch can still succeed once the scene is complete.
  if (!EditEngine) {
    VeskLogger::LogError("EditController: no edit scene root to launch");
    return;
  }
  EditEngine->SetActive(true);
  auto* manager = EditEngine->GetComponent<ISceneMessageManager>();
  if (!manager) {
    VeskLogger::LogError("EditController: the edit scene root \"" + EditEngine->name() +
                         "\" has no scene message manager");
    return;
  }
  manager->Preload();
  isLaunch = true;
}

void EditController::EditEngineExit() {
  VeskLogger::Log("关闭EditEngineExit");
  if (EditEngine) EditEngine->SetActive(false);
  isLaunch = false;
}

}  // namespace VeskEditEngine
