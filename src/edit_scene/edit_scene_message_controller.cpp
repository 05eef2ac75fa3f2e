#include "edit_scene/edit_scene_message_controller.h"

#include "history/auto_cached_loader.h"
#include "history/step_manager_basic.h"
#include "history/vesk_cache_folder.h"
#include "host_bridge/vesk_logger.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/input/gesture_recognizer.h"
#include "face_model/vesk_face_feature.h"

namespace VeskEditEngine::Message {

struct EditSceneAssets {};

const int EditSceneMessageController::Rotate = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_ROTATE = vesk::Shader::PropertyToID("_Rotate");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_X = vesk::Shader::PropertyToID("_FlipX");
const int EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_Y = vesk::Shader::PropertyToID("_FlipY");

EditSceneMessageController::EditSceneMessageController() = default;
EditSceneMessageController::~EditSceneMessageController() = default;

void EditSceneMessageController::Preload() {
  CleanUp();
  VeskLogger::Log("编辑预加载 [GestureRecognizer],[EditComponentLoader],[BasicBrush]");
}

void EditSceneMessageController::CleanUp() { VeskLogger::Log("执行编辑释放动作"); }

void EditSceneMessageController::Update() {}

}  // namespace VeskEditEngine::Message
