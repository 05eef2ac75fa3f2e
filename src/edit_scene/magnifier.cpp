#include "edit_scene/magnifier.h"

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
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_parts.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"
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

Magnifier::Magnifier(EditSceneParts& parts) : parts_(parts) {}

Magnifier::~Magnifier() = default;

void Magnifier::Release() {
  if (vesk::Camera* camera = parts_.scene.MagnifierRenderCamera) {
    camera->sceneObject().localPosition = {};
    camera->SetEnabled(false);
    camera->SetTargetTexture(nullptr);
  }
  if (magnifierRenderTexture_) {
    magnifierRenderTexture_->Release();
    magnifierRenderTexture_.reset();
  }
}

void Magnifier::RequestMagnifierTexture(std::string_view magnifierInfo) {
  int32_t width = 0, height = 0;
  float viewWidth = 0, viewHeight = 0;
  const TextPieces fields(magnifierInfo, ',');
  if (fields.count() > 3) {
    width = intValue(fields.at(0));
    height = intValue(fields.at(1));
    viewWidth = floatValue(fields.at(2));
    viewHeight = floatValue(fields.at(3));
  }
  vesk::Camera* camera = parts_.scene.MagnifierRenderCamera;
  if (camera == nullptr) {
    VeskLogger::LogWarning("RequestMagnifierTexture ignored: the scene has no magnifier camera");
    return;
  }
  // In double: four large integers must not wrap into a positive sum.
  const double sum = double(viewHeight) + viewWidth + width + height;
  if (!(sum > 0)) {
    camera->SetEnabled(false);
    return;
  }
  if (width <= 0 || height <= 0 || width > kMaxMagnifierTextureSide || height > kMaxMagnifierTextureSide ||
      !std::isfinite(viewWidth) || !std::isfinite(viewHeight) || viewWidth <= 0 || viewHeight <= 0) {
    VeskLogger::LogWarning("RequestMagnifierTexture refused: '" + std::string(magnifierInfo) +
                           "' needs a target of 1.." + std::to_string(kMaxMagnifierTextureSide) +
                           " pixels a side and a view above 0");
    return;
  }

  camera->aspect = 1;
  if (!magnifierRenderTexture_) {
    magnifierRenderTexture_ = std::make_unique<vesk::RenderTexture>(width, height);
    magnifierRenderTexture_->name = "MagnifierRenderTexture";
  } else if (magnifierRenderTexture_->width() != width || magnifierRenderTexture_->height() != height) {
    // The size of a created target is fixed: release it, resize, and create it again below.
    if (vesk::RenderTexture::active() == magnifierRenderTexture_.get()) vesk::RenderTexture::SetActive(nullptr);
    magnifierRenderTexture_->Release();
    magnifierRenderTexture_->SetSize(width, height);
  }
  if (!magnifierRenderTexture_->IsCreated()) magnifierRenderTexture_->Create();
  magnifierRenderTexture_->SetFilterMode(vesk::FilterMode::Bilinear);
  magnifierRenderTexture_->DiscardContents();

  camera->SetTargetTexture(magnifierRenderTexture_.get());
  camera->sceneObject().SetActive(true);
  camera->SetEnabled(true);
  magnifierTextureSize_ = {float(width), float(height)};
  magnifierCameraOrigOrthographicSize_ = {viewWidth, viewHeight};
  camera->aspect = float(width) / float(height);
  camera->orthographicSize = std::max(viewWidth, viewHeight) * 0.5f;
  camera->sceneObject().localPosition = {0, 0, 0};
  StartSceneTask("ExcuteTavoMagnifierTexturePrepared", ExcuteTavoMagnifierTexturePrepared());
}

vesk::Task Magnifier::ExcuteTavoMagnifierTexturePrepared() {
  const std::weak_ptr<char> alive = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  if (magnifierRenderTexture_ && magnifierRenderTexture_->IsCreated()) {
    CallEditNativeAPI::ReportMagnifierTexture(static_cast<int32_t>(magnifierRenderTexture_->nativeTextureId()),
                                              magnifierRenderTexture_->width(), magnifierRenderTexture_->height());
  } else {
    CallEditNativeAPI::ReportMagnifierTexture(0, 0, 0);
  }
}

void Magnifier::UpdateMagnifierRenderCameraFocusPoint(std::string_view v) {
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
  const Vector2 offset = parts_.canvas->currentCanvasOffset();
  const Vector2 size = parts_.canvas->currentCanvasSize();
  const Vector2 world{offset.x + fromCentre.x * size.x, offset.y + fromCentre.y * size.y};
  UpdateMagnifierRenderCameraIfNeeded(world);
}

void Magnifier::UpdateMagnifierRenderCameraIfNeeded(Vector2 focusPoint) {
  vesk::Camera* camera = parts_.scene.MagnifierRenderCamera;
  if (camera == nullptr || !camera->enabled()) return;
  if (!std::isfinite(focusPoint.x) || !std::isfinite(focusPoint.y)) return;
  camera->sceneObject().localPosition = {focusPoint.x, focusPoint.y, 0};
  StartSceneTask("ExcuteTavoMagnifierChangedAndroid", ExcuteTavoMagnifierChangedAndroid());
}

vesk::Task Magnifier::ExcuteTavoMagnifierChangedAndroid() {
  const std::weak_ptr<char> alive = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  // After a clean-up the host must not go back to a close-up whose target is gone.
  if (alive.expired()) co_return;
  CallEditNativeAPI::ReportMagnifierRenderer();
}

Vector2 Magnifier::MagnifierFocusFromScreenPoint(Vector2 screenPoint) const {
  return screenPoint - parts_.canvas->ScreenSize() * 0.5f;
}

}  // namespace VeskEditEngine::Message
