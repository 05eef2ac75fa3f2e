// Messages that the controller forwards to the active edit component: undo and redo,
// the ID-photo operations and the brush operations.
#include <cmath>
#include <string>

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/i_basic_brush_control.h"
#include "edit_scene/i_edit_component_control.h"
#include "edit_scene/interface_cast_error.h"
#include "edit_scene/interface_id_photo_controller.h"
#include "history/i_step_control.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/engine_environment.h"
#include "host_bridge/vesk_logger.h"

namespace VeskEditEngine::Message {

namespace EM = Common::ExtensionMethold;
using Common::TextPieces;
using IDPhoto::InterfaceIDPhotoController;

namespace {

constexpr const char* kClient = "===============》 【客户端】  ";

std::string ClientLog(const char* what, std::string_view argument = {}) {
  return std::string(kClient) + what + std::string(argument);
}

bool Flag(std::string_view text) { return EM::intValue(text) == 1; }

// NaN (an empty field) and infinities mean nothing to a component: the message stops.
bool Finite(std::initializer_list<float> values, const char* message) {
  for (float v : values) {
    if (!std::isfinite(v)) {
      VeskLogger::LogError(std::string(message) + ": a number is missing or not finite; nothing is forwarded");
      return false;
    }
  }
  return true;
}

InterfaceIDPhotoController* IDPhotoOf(Common::IEditComponentControl* component) {
  return dynamic_cast<InterfaceIDPhotoController*>(component);
}

BasicBrush::IBasicBrushControl& BrushOf(Common::IEditComponentControl* component) {
  return Common::RequireInterface<BasicBrush::IBasicBrushControl>(component, "IBasicBrushControl");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Component undo and redo

void EditSceneMessageController::MoveNext() {
  auto& steps = Common::RequireInterface<StepControl::IStepControl>(editComponentControl, "IStepControl");
  if (steps.CanMoveNext()) steps.MoveNext();
  if (!EngineEnvironment::isDesktopEditor) {
    CallEditNativeAPI::ReportEditCompStepManagerState(steps.CanMovePrevious(), steps.CanMoveNext());
  }
}

void EditSceneMessageController::MovePrevious() {
  auto& steps = Common::RequireInterface<StepControl::IStepControl>(editComponentControl, "IStepControl");
  if (steps.CanMovePrevious()) steps.MovePrevious();
  if (!EngineEnvironment::isDesktopEditor) {
    CallEditNativeAPI::ReportEditCompStepManagerState(steps.CanMovePrevious(), steps.CanMoveNext());
  }
}

// ---------------------------------------------------------------------------------------
// ID photo: each logs first and does nothing more without an ID-photo component.

void EditSceneMessageController::SetRenderingParams(std::string_view args) {
  VeskLogger::Log(ClientLog("设置模块参数值：", args));
  if (auto* idPhoto = IDPhotoOf(editComponentControl)) idPhoto->SetRenderingParams(std::string(args));
}

void EditSceneMessageController::SetStrengthWithMode(std::string_view args) {
  VeskLogger::Log(ClientLog("设置模块内强度值：", args));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (args.empty() || !idPhoto) return;
  const TextPieces fields(args, ',');
  const int32_t type = EM::intValue(fields.at(0));
  const std::string name(fields.at(1));
  const float strength = EM::floatValue(fields.at(2));
  const bool isSingleClick = Flag(fields.at(3));
  if (!Finite({strength}, "SetStrengthWithMode")) return;
  idPhoto->SetStrengthWithMode(type, name, strength, isSingleClick);
}

void EditSceneMessageController::CancelStyleMakeup() {
  if (auto* idPhoto = IDPhotoOf(editComponentControl)) idPhoto->CancelStyleMakeup();
}

void EditSceneMessageController::SetBackgroundMaskTexture(std::string_view texInfo) {
  VeskLogger::Log(ClientLog("设置背景蒙版", texInfo));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (texInfo.empty() || !idPhoto) return;
  const TextPieces fields(texInfo, ',');
  const std::string path(fields.at(0));
  const int32_t width = EM::intValue(fields.at(1));
  const int32_t height = EM::intValue(fields.at(2));
  const int32_t operatorSize = EM::intValue(fields.at(3));
  idPhoto->SetBackgroundMaskTexture(path, width, height, operatorSize);
}

void EditSceneMessageController::SetChangeBackground(std::string_view args) {
  VeskLogger::Log(ClientLog("修改背景颜色：", args));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (args.empty() || !idPhoto) return;
  const TextPieces fields(args, ',');
  const int32_t mode = EM::intValue(fields.at(0));
  const vesk::Color color1 = EM::ColorValue(fields.at(1));
  const vesk::Color color2 = EM::ColorValue(fields.at(2));
  idPhoto->SetChangeBackground(mode, color1, color2);
}

void EditSceneMessageController::ChangeMakeup(std::string_view args) {
  VeskLogger::Log(ClientLog("切换美妆", args));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (args.empty() || !idPhoto) return;
  idPhoto->ChangeMakeup(std::string(args), nullptr);
}

void EditSceneMessageController::ShowBrushMask(std::string_view arg) {
  VeskLogger::Log(ClientLog("显示笔刷涂抹：", arg));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (arg.empty() || !idPhoto) return;
  idPhoto->ShowBrushMask(Flag(arg));
}

void EditSceneMessageController::CancleSticker() {
  VeskLogger::Log(ClientLog("取消贴纸"));
  if (auto* idPhoto = IDPhotoOf(editComponentControl)) idPhoto->CancleSticker();
}

void EditSceneMessageController::UpdateStickerTransformation(std::string_view args) {
  VeskLogger::Log(ClientLog("更新变换数据", args));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (args.empty() || !idPhoto) return;
  const TextPieces fields(args, ',');
  const std::string path(fields.at(0));
  const float x = EM::floatValue(fields.at(1));
  const float y = EM::floatValue(fields.at(2));
  const float rotateAngle = EM::floatValue(fields.at(3));
  const float scale = EM::floatValue(fields.at(4));
  if (!Finite({x, y, rotateAngle, scale}, "UpdateStickerTransformation")) return;
  idPhoto->UpdateStickerTransformation(path, {x, y}, rotateAngle, scale);
}

void EditSceneMessageController::ResetBrushMaskToNormalState(std::string_view args) {
  VeskLogger::Log(ClientLog("重置笔刷至初始状态"));
  if (auto* idPhoto = IDPhotoOf(editComponentControl)) idPhoto->ResetBrushMaskToNormalState(Flag(args));
}

void EditSceneMessageController::OnBrushTouchPositionChanged(std::string_view args) {
  VeskLogger::Log(ClientLog("同步笔刷坐标：", args));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (args.empty() || !idPhoto) return;
  const TextPieces fields(args, ',');
  const float x = EM::floatValue(fields.at(0));
  const float y = EM::floatValue(fields.at(1));
  const int32_t touchPhase = EM::intValue(fields.at(2));
  if (!Finite({x, y}, "OnBrushTouchPositionChanged")) return;
  const vesk::Vector2 point = ScreenCoordsPointToNormalizedCanvasCoordsPoint({x, y}, true);
  idPhoto->OnBrushTouchPositionChanged(point, touchPhase);
}

void EditSceneMessageController::RequestFinalTexture(std::string_view value) {
  VeskLogger::Log(ClientLog("获取渲染最终纹理：", value));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (value.empty() || !idPhoto) return;
  const auto parts = Common::cutAtFirst(value, '#');
  if (!parts) return;  // no "#": nothing to forward
  const bool flag = Flag(parts->first);
  idPhoto->RequestFinalTexture(std::string(parts->second), flag);
}

void EditSceneMessageController::ResetToPreviewTexture(std::string_view value) {
  VeskLogger::Log(ClientLog("重置至预览纹理：", value));
  auto* idPhoto = IDPhotoOf(editComponentControl);
  if (value.empty() || !idPhoto) return;
  idPhoto->ResetToPreviewTexture(std::string(value));
}

void EditSceneMessageController::ClearBrush() {
  VeskLogger::Log(ClientLog("清空笔刷"));
  if (auto* idPhoto = IDPhotoOf(editComponentControl)) idPhoto->ClearBrush();
}

// ---------------------------------------------------------------------------------------
// Brushes: without a brush-capable component each fails with a cast error.

void EditSceneMessageController::SetBrush(std::string_view para) { BrushOf(editComponentControl).SetBrush(std::string(para)); }

void EditSceneMessageController::SetCurrentBrushMode(std::string_view str) {
  VeskLogger::Log(ClientLog("设置笔刷模式：", str));
  auto& brush = BrushOf(editComponentControl);
  const TextPieces fields(str, ',');
  const int32_t brushMode = EM::intValue(fields.at(0));
  const bool isEnterBrushMode = Flag(fields.at(1));
  brush.SetCurrentBrushMode(static_cast<BasicBrush::BasicBrushMode>(brushMode), isEnterBrushMode);
}

void EditSceneMessageController::SetBrushEffectIntensity(std::string_view str) {
  auto& brush = BrushOf(editComponentControl);
  const float v = EM::floatValue(str);
  if (!Finite({v}, "SetBrushEffectIntensity")) return;
  brush.SetBrushEffectIntensity(v);
}

void EditSceneMessageController::SetBrushColor(std::string_view str) {
  BrushOf(editComponentControl).SetBrushColor(EM::ColorValue(str));
}

void EditSceneMessageController::SetBrushMaskHighlightColor(std::string_view color) {
  auto& brush = BrushOf(editComponentControl);
  const TextPieces fields(color, ',');
  const vesk::Color normalModeColor = EM::ColorValue(fields.at(0));
  const vesk::Color brushModeColor = EM::ColorValue(fields.at(1));
  brush.SetBrushMaskHighlightColor(normalModeColor, brushModeColor);
}

void EditSceneMessageController::ResetBrushMask() { BrushOf(editComponentControl).ResetBrushMask(); }

}  // namespace VeskEditEngine::Message
