#include "edit_scene/edit_scene_message_controller.h"

#include "host_bridge/vesk_logger.h"

namespace VeskEditEngine::Message {

void EditSceneMessageController::Preload() {
  CleanUp();
  VeskLogger::Log("编辑预加载 [GestureRecognizer],[EditComponentLoader],[BasicBrush]");
}

void EditSceneMessageController::CleanUp() { VeskLogger::Log("执行编辑释放动作"); }

}  // namespace VeskEditEngine::Message
