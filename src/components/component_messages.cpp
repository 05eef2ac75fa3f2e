/*
 * Turns text messages into typed calls on the loaded edit component. A typical handler logs the
 * text, looks the component up through host_, splits and converts the fields, and forwards them.
 * ID-photo handlers accept that the component may be absent, while undo and brush handlers require
 * it. Float fields pass through Finite first, and a message that fails there is dropped whole.
 * Undo and redo also report the resulting state back, and a save request without a component is
 * answered as failed.
 */
#include "components/component_messages.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "components/edit_component_host.h"
#include "components/i_basic_brush_control.h"
#include "components/i_step_control.h"
#include "components/interface_id_photo_controller.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/engine_environment.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Components {

namespace EM = Common::ExtensionMethold;
using Common::TextPieces;
using IDPhoto::InterfaceIDPhotoController;

namespace {

constexpr const char* kClient = "===============》 【客户端】  ";

std::string ClientLog(const char* what, std::string_view argument = {}) {
  return std::string(kClient) + what + std::string(argument);
}

// Just the number 1 means true; 0, 2 and -1 all mean false.
bool Flag(std::string_view text) { return EM::intValue(text) == 1; }

// NaN (an empty field) and infinities mean nothing to a component: the message stops.
bool Finite(std::initializer_list<float> values, const char* message) {
  // The first bad value ends the check, so a message logs at most one error here.
  for (float v : values) {
    if (!std::isfinite(v)) {
      VeskLogger::LogError(std::string(message) + ": a number is missing or not finite; nothing is forwarded");
      return false;
    }
  }
  return true;
}

// Null when the component is not an ID-photo one, which the callers test before use.
InterfaceIDPhotoController* IDPhotoOf(const EditComponentHost& host) { return host.As<InterfaceIDPhotoController>(); }

BasicBrush::IBasicBrushControl& BrushOf(const EditComponentHost& host) {
  return host.Require<BasicBrush::IBasicBrushControl>("IBasicBrushControl");
}

}  // namespace

// The conversion is kept for brush touches; sticker positions are forwarded unconverted.
ComponentMessages::ComponentMessages(const EditComponentHost& host, ScreenToCanvas screenToCanvas)
    : host_(host), screenToCanvas_(std::move(screenToCanvas)) {}

// ---------------------------------------------------------------------------------------
// Component undo and redo

void ComponentMessages::MoveNext() {
  // The state is read after the move and reported even when no move was possible, so the host
  // hears about a refused request too. The desktop editor gets no report.
  auto& steps = host_.Require<StepControl::IStepControl>("IStepControl");
  if (steps.CanMoveNext()) steps.MoveNext();
  if (!EngineEnvironment::isDesktopEditor) {
    CallEditNativeAPI::ReportEditCompStepManagerState(steps.CanMovePrevious(), steps.CanMoveNext());
  }
}

// Mirrors MoveNext; the report keeps the same argument order, previous before next.
void ComponentMessages::MovePrevious() {
  auto& steps = host_.Require<StepControl::IStepControl>("IStepControl");
  if (steps.CanMovePrevious()) steps.MovePrevious();
  if (!EngineEnvironment::isDesktopEditor) {
    CallEditNativeAPI::ReportEditCompStepManagerState(steps.CanMovePrevious(), steps.CanMoveNext());
  }
}

// ---------------------------------------------------------------------------------------
// ID photo: each logs first and does nothing more without an ID-photo component.

void ComponentMessages::SetRenderingParams(std::string_view args) {
  // Empty text is forwarded too, unlike in the handlers below that return early on it.
  VeskLogger::Log(ClientLog("设置模块参数值：", args));
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->SetRenderingParams(std::string(args));
}

void ComponentMessages::SetStrengthWithMode(std::string_view args) {
  VeskLogger::Log(ClientLog("设置模块内强度值：", args));
  auto* idPhoto = IDPhotoOf(host_);
  if (args.empty() || !idPhoto) return;
  // Type, name, strength and single-click flag: "2,lip,0.5,1" gives type 2, name lip, strength 0.5
  // and true.
  const TextPieces fields(args, ',');
  const int32_t type = EM::intValue(fields.at(0));
  const std::string name(fields.at(1));
  const float strength = EM::floatValue(fields.at(2));
  const bool isSingleClick = Flag(fields.at(3));
  // Checked after parsing and before the call, so the component gets all the values or none.
  if (!Finite({strength}, "SetStrengthWithMode")) return;
  idPhoto->SetStrengthWithMode(type, name, strength, isSingleClick);
}

void ComponentMessages::CancelStyleMakeup() {
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->CancelStyleMakeup();
}

void ComponentMessages::SetBackgroundMaskTexture(std::string_view texInfo) {
  VeskLogger::Log(ClientLog("设置背景蒙版", texInfo));
  auto* idPhoto = IDPhotoOf(host_);
  if (texInfo.empty() || !idPhoto) return;
  // Commas separate path, width, height and operator size, so the path itself must not contain
  // one.
  const TextPieces fields(texInfo, ',');
  const std::string path(fields.at(0));
  const int32_t width = EM::intValue(fields.at(1));
  const int32_t height = EM::intValue(fields.at(2));
  const int32_t operatorSize = EM::intValue(fields.at(3));
  idPhoto->SetBackgroundMaskTexture(path, width, height, operatorSize);
}

void ComponentMessages::SetChangeBackground(std::string_view args) {
  VeskLogger::Log(ClientLog("修改背景颜色：", args));
  auto* idPhoto = IDPhotoOf(host_);
  if (args.empty() || !idPhoto) return;
  // A mode and two colours; a comma inside a colour would shift the fields.
  const TextPieces fields(args, ',');
  const int32_t mode = EM::intValue(fields.at(0));
  const vesk::Color color1 = EM::ColorValue(fields.at(1));
  const vesk::Color color2 = EM::ColorValue(fields.at(2));
  idPhoto->SetChangeBackground(mode, color1, color2);
}

void ComponentMessages::ChangeMakeup(std::string_view args) {
  VeskLogger::Log(ClientLog("切换美妆", args));
  auto* idPhoto = IDPhotoOf(host_);
  if (args.empty() || !idPhoto) return;
  idPhoto->ChangeMakeup(std::string(args), nullptr);
}

void ComponentMessages::ShowBrushMask(std::string_view arg) {
  VeskLogger::Log(ClientLog("显示笔刷涂抹：", arg));
  auto* idPhoto = IDPhotoOf(host_);
  if (arg.empty() || !idPhoto) return;
  // Empty text was stopped above, so hiding the mask needs an explicit value such as 0.
  idPhoto->ShowBrushMask(Flag(arg));
}

void ComponentMessages::CancleSticker() {
  VeskLogger::Log(ClientLog("取消贴纸"));
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->CancleSticker();
}

void ComponentMessages::UpdateStickerTransformation(std::string_view args) {
  VeskLogger::Log(ClientLog("更新变换数据", args));
  auto* idPhoto = IDPhotoOf(host_);
  if (args.empty() || !idPhoto) return;
  // Path, x, y, angle and scale. The position goes on as sent, whereas a brush touch is first
  // converted to canvas coordinates.
  const TextPieces fields(args, ',');
  const std::string path(fields.at(0));
  const float x = EM::floatValue(fields.at(1));
  const float y = EM::floatValue(fields.at(2));
  const float rotateAngle = EM::floatValue(fields.at(3));
  const float scale = EM::floatValue(fields.at(4));
  if (!Finite({x, y, rotateAngle, scale}, "UpdateStickerTransformation")) return;
  idPhoto->UpdateStickerTransformation(path, {x, y}, rotateAngle, scale);
}

// There is no early return for empty text: the reset is requested whatever the text holds, and the
// text just sets the flag.
void ComponentMessages::ResetBrushMaskToNormalState(std::string_view args) {
  VeskLogger::Log(ClientLog("重置笔刷至初始状态"));
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->ResetBrushMaskToNormalState(Flag(args));
}

void ComponentMessages::OnBrushTouchPositionChanged(std::string_view args) {
  VeskLogger::Log(ClientLog("同步笔刷坐标：", args));
  auto* idPhoto = IDPhotoOf(host_);
  if (args.empty() || !idPhoto) return;
  const TextPieces fields(args, ',');
  const float x = EM::floatValue(fields.at(0));
  const float y = EM::floatValue(fields.at(1));
  const int32_t touchPhase = EM::intValue(fields.at(2));
  // Tested before the conversion, so screenToCanvas_ receives finite numbers.
  if (!Finite({x, y}, "OnBrushTouchPositionChanged")) return;
  const vesk::Vector2 point = screenToCanvas_({x, y});
  idPhoto->OnBrushTouchPositionChanged(point, touchPhase);
}

void ComponentMessages::RequestFinalTexture(std::string_view value) {
  VeskLogger::Log(ClientLog("获取渲染最终纹理：", value));
  auto* idPhoto = IDPhotoOf(host_);
  if (value.empty()) return;
  // The text is a flag, "#" and the rest. Cutting at the first "#" leaves later ones in the rest.
  const auto parts = Common::cutAtFirst(value, '#');
  if (!parts) return;  // no "#": nothing to forward, and no path to answer for
  const bool flag = Flag(parts->first);
  if (!idPhoto) {
    // A host waits for the answer to a save: without a component that saves, it is "failed".
    const std::string_view rest = parts->second;
    // With the flag set the whole rest is the path; otherwise a second "#" ends it. "0#/a/b.png#x"
    // yields "/a/b.png"; without a second "#", find returns npos and substr keeps everything.
    const std::string_view path = flag ? rest : rest.substr(0, rest.find('#'));
    VeskLogger::LogError("RequestFinalTexture: no ID-photo component is loaded; \"" + std::string(path) +
                         "\" is not saved");
    // An empty path names no save to answer for.
    if (!path.empty()) CallEditNativeAPI::OnEditImagedSavedSuccess(path, false);
    return;
  }
  // The component gets the uncut rest, including anything after a second "#".
  idPhoto->RequestFinalTexture(std::string(parts->second), flag);
}

void ComponentMessages::ResetToPreviewTexture(std::string_view value) {
  VeskLogger::Log(ClientLog("重置至预览纹理：", value));
  auto* idPhoto = IDPhotoOf(host_);
  if (value.empty() || !idPhoto) return;
  idPhoto->ResetToPreviewTexture(std::string(value));
}

void ComponentMessages::ClearBrush() {
  VeskLogger::Log(ClientLog("清空笔刷"));
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->ClearBrush();
}

void ComponentMessages::SetFaceMaskTexture(vesk::RenderTexture* tex) {
  // The pointer is passed on as it is, null included.
  if (auto* idPhoto = IDPhotoOf(host_)) idPhoto->SetFaceMaskTexture(tex);
}

// ---------------------------------------------------------------------------------------
// Brushes: without a brush-capable component each fails with a cast error.

void ComponentMessages::SetBrush(std::string_view para) { BrushOf(host_).SetBrush(std::string(para)); }

void ComponentMessages::SetCurrentBrushMode(std::string_view str) {
  VeskLogger::Log(ClientLog("设置笔刷模式：", str));
  auto& brush = BrushOf(host_);
  // Mode number, then the entering flag: "3,1" passes mode 3 with true.
  const TextPieces fields(str, ',');
  const int32_t brushMode = EM::intValue(fields.at(0));
  const bool isEnterBrushMode = Flag(fields.at(1));
  brush.SetCurrentBrushMode(static_cast<BasicBrush::BasicBrushMode>(brushMode), isEnterBrushMode);
}

void ComponentMessages::SetBrushEffectIntensity(std::string_view str) {
  // Looked up before parsing, so a missing component fails whatever the text holds.
  auto& brush = BrushOf(host_);
  const float v = EM::floatValue(str);
  if (!Finite({v}, "SetBrushEffectIntensity")) return;
  brush.SetBrushEffectIntensity(v);
}

void ComponentMessages::SetBrushColor(std::string_view str) { BrushOf(host_).SetBrushColor(EM::ColorValue(str)); }

void ComponentMessages::SetBrushMaskHighlightColor(std::string_view color) {
  auto& brush = BrushOf(host_);
  // The first colour is for the normal mode, the second for the brush mode.
  const TextPieces fields(color, ',');
  const vesk::Color normalModeColor = EM::ColorValue(fields.at(0));
  const vesk::Color brushModeColor = EM::ColorValue(fields.at(1));
  brush.SetBrushMaskHighlightColor(normalModeColor, brushModeColor);
}

void ComponentMessages::ResetBrushMask() { BrushOf(host_).ResetBrushMask(); }

}  // namespace VeskEditEngine::Components
