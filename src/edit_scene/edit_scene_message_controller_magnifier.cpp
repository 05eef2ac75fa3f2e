// The magnifier: a third camera renders the canvas around the touch point into a small
// target whose texture id the host draws in a loupe of its own.
//
// The camera looks at the same world as the on-screen camera (the canvas quads, one unit
// per screen pixel, origin at the screen centre), so the loupe shows exactly what the
// finger covers, at any zoom. Every position it is sent to is therefore a point of that
// world: touches arrive in screen pixels from the bottom left and are moved to the centre
// first; host focus points arrive in canvas coordinates and go through the canvas's
// current placement.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "algorithms/extension_methold.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/vesk_logger.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {
namespace {

using Common::TextPieces;
using Common::ExtensionMethold::floatValue;
using Common::ExtensionMethold::intValue;
using vesk::Vector2;

std::string Text(float v) { return VeskLogger::TextOf(v); }

}  // namespace

void EditSceneMessageController::RequestMagnifierTexture(std::string_view magnifierInfo) {
  int32_t width = 0, height = 0;
  float viewWidth = 0, viewHeight = 0;
  const TextPieces fields(magnifierInfo, ',');
  if (fields.count() > 3) {
    width = intValue(fields.at(0));
    height = intValue(fields.at(1));
    viewWidth = floatValue(fields.at(2));
    viewHeight = floatValue(fields.at(3));
  }
  if (MagnifierRenderCamera == nullptr) {
    VeskLogger::LogWarning("RequestMagnifierTexture ignored: the scene has no magnifier camera");
    return;
  }
  // In double: four large integers must not wrap into a positive sum.
  const double sum = double(viewHeight) + viewWidth + width + height;
  if (!(sum > 0)) {
    MagnifierRenderCamera->SetEnabled(false);
    return;
  }
  if (width <= 0 || height <= 0 || width > kMaxMagnifierTextureSide || height > kMaxMagnifierTextureSide ||
      !std::isfinite(viewWidth) || !std::isfinite(viewHeight) || viewWidth <= 0 || viewHeight <= 0) {
    VeskLogger::LogWarning("RequestMagnifierTexture refused: '" + std::string(magnifierInfo) +
                           "' needs a target of 1.." + std::to_string(kMaxMagnifierTextureSide) +
                           " pixels a side and a view above 0");
    return;
  }

  MagnifierRenderCamera->aspect = 1;
  if (!magnifierRenderTexture) {
    magnifierRenderTexture = std::make_unique<vesk::RenderTexture>(width, height);
    magnifierRenderTexture->name = "MagnifierRenderTexture";
  } else if (magnifierRenderTexture->width() != width || magnifierRenderTexture->height() != height) {
    // The size of a created target is fixed: release it, resize, and create it again below.
    if (vesk::RenderTexture::active() == magnifierRenderTexture.get()) vesk::RenderTexture::SetActive(nullptr);
    magnifierRenderTexture->Release();
    magnifierRenderTexture->SetSize(width, height);
  }
  if (!magnifierRenderTexture->IsCreated()) magnifierRenderTexture->Create();
  magnifierRenderTexture->SetFilterMode(vesk::FilterMode::Bilinear);
  magnifierRenderTexture->DiscardContents();

  MagnifierRenderCamera->SetTargetTexture(magnifierRenderTexture.get());
  MagnifierRenderCamera->sceneObject().SetActive(true);
  MagnifierRenderCamera->SetEnabled(true);
  magnifierTextureSize = {float(width), float(height)};
  magnifierCameraOrigOrthographicSize = {viewWidth, viewHeight};
  MagnifierRenderCamera->aspect = float(width) / float(height);
  MagnifierRenderCamera->orthographicSize = std::max(viewWidth, viewHeight) * 0.5f;
  MagnifierRenderCamera->sceneObject().localPosition = {0, 0, 0};
  StartControllerTask("ExcuteTavoMagnifierTexturePrepared", ExcuteTavoMagnifierTexturePrepared());
}

vesk::Task EditSceneMessageController::ExcuteTavoMagnifierTexturePrepared() {
  const std::weak_ptr<char> alive = Session();
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  if (magnifierRenderTexture && magnifierRenderTexture->IsCreated()) {
    CallEditNativeAPI::ReportMagnifierTexture(static_cast<int32_t>(magnifierRenderTexture->nativeTextureId()),
                                              magnifierRenderTexture->width(), magnifierRenderTexture->height());
  } else {
    CallEditNativeAPI::ReportMagnifierTexture(0, 0, 0);
  }
}

void EditSceneMessageController::UpdateMagnifierRenderCameraFocusPoint(std::string_view v) {
  const Vector2 point = Common::ExtensionMethold::vector2Value(v);
  VeskLogger::Log("相机初始位置:" + Text(point.x) + "," + Text(point.y));
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    VeskLogger::LogWarning("UpdateMagnifierRenderCameraFocusPoint refused: the point is not a number");
    return;
  }
  const Vector2 fromCentre{std::clamp(point.x, 0.f, 1.f) - 0.5f, std::clamp(point.y, 0.f, 1.f) - 0.5f};
  VeskLogger::Log("相机显示位置:" + Text(fromCentre.x) + "," + Text(fromCentre.y));
  // The canvas point as the screen shows it now: at scale 1 and no offset this is the
  // point in units of the fitted canvas.
  const Vector2 world{currentCanvasOffset.x + fromCentre.x * currentCanvasSize.x,
                      currentCanvasOffset.y + fromCentre.y * currentCanvasSize.y};
  UpdateMagnifierRenderCameraIfNeeded(world);
}

void EditSceneMessageController::UpdateMagnifierRenderCameraIfNeeded(Vector2 focusPoint) {
  if (MagnifierRenderCamera == nullptr || !MagnifierRenderCamera->enabled()) return;
  if (!std::isfinite(focusPoint.x) || !std::isfinite(focusPoint.y)) return;
  MagnifierRenderCamera->sceneObject().localPosition = {focusPoint.x, focusPoint.y, 0};
  StartControllerTask("ExcuteTavoMagnifierChangedAndroid", ExcuteTavoMagnifierChangedAndroid());
}

vesk::Task EditSceneMessageController::ExcuteTavoMagnifierChangedAndroid() {
  const std::weak_ptr<char> alive = Session();
  co_await vesk::WaitForEndOfFrame{};
  // After a clean-up the host must not go back to a close-up whose target is gone.
  if (alive.expired()) co_return;
  CallEditNativeAPI::ReportMagnifierRenderer();
}

Vector2 EditSceneMessageController::MagnifierFocusFromScreenPoint(Vector2 screenPoint) const {
  return screenPoint - ScreenSize * 0.5f;
}

}  // namespace VeskEditEngine::Message
