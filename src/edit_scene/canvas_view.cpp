/*
 * Holds the live canvas state (screen, fitted and current size, offset, scale) and moves it.
 * Animation requests and refits compute a target with CanvasMath and store it as an animation;
 * Update advances it, and each resulting transform goes through UpdateCanvasTranform to the active
 * component, the background, the brush sizes and, at the end of the frame, the host. Gestures are
 * locked before an animation starts and unlocked by its completion callback, so a path that locks
 * them and then fails has to unlock them itself. A picture must have been fitted before a target
 * can be computed.
 */
#include "edit_scene/canvas_view.h"

#include <cmath>
#include <limits>
#include <string>

#include "algorithms/extension_methold.h"
#include "components/edit_component_host.h"
#include "components/i_edit_component_control.h"
#include "edit_scene/canvas_targets.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/gesture_input.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/engine_environment.h"
#include "platform/graphics/camera.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/frame_time.h"
#include "platform/runtime/screen.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {
namespace {

using Common::TextPieces;
using Common::ExtensionMethold::ColorValue;
using Common::ExtensionMethold::floatValue;
using vesk::Vector2;
using vesk::Vector4;

std::string Text(float v) { return VeskLogger::TextOf(v); }
std::string Text(Vector2 v) {
  // Appended piece by piece: GCC 12 warns falsely about "(" + a temporary.
  std::string text = "(";
  text += Text(v.x);
  text += ", ";
  text += Text(v.y);
  text += ")";
  return text;
}

void Refuse(const std::string& line) { VeskLogger::LogWarning(line); }

bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A host's ease field as the enum; values that are no integer become an unknown ease,
// which the curve lookup logs and replaces by the default.
Common::Ease EaseFromField(float value) {
  // Tested before the cast, because converting a float outside the int32_t range is undefined.
  // Within the range a fraction is cut off: 2.9 becomes 2.
  if (!std::isfinite(value) || std::abs(value) > 1e9f) return Common::Ease(-1);
  return Common::Ease(static_cast<int32_t>(value));
}

// A duration the animation can run: finite and not negative.
bool IsUsableDuration(float seconds) { return std::isfinite(seconds) && seconds >= 0; }

}  // namespace

CanvasView::CanvasView(EditSceneParts& parts) : parts_(parts) {}

void CanvasView::Update() {
  const int screenWidth = vesk::Screen::width();
  const int screenHeight = vesk::Screen::height();
  // After Reset both the stored screen size and the picture size are zero: the sizes differ, but
  // the refit stops at its zero-size test, and the comparison repeats on the next Update.
  if (screenWidth != static_cast<int>(ScreenSize_.x) || screenHeight != static_cast<int>(ScreenSize_.y)) {
    VeskLogger::Log("检测到ScreenSize发生变化,开始更新画布及视口");
    UpdateTavoEditCameraViewPort(OriginalTextureSize_, currentCanvasOffset_, currentCanvasScale_, 0,
                                 Common::Ease::OutCubic);
  }
  // If the refit above started an animation, its first step already runs in this same call.
  if (canvasAnimationState.Enable) AdvanceCanvasAnimation();
}

void CanvasView::SetScaleLimits(float minScale, float maxScale) {
  CanvasMinScale_ = minScale;
  CanvasMaxScale_ = maxScale;
}

// Returns the view to having no canvas. A running animation is not stopped here;
// CancelCanvasAnimation does that.
void CanvasView::Reset() {
  CanvasMaxScale_ = 1;
  CanvasMinScale_ = 1;
  OriginalCanvasSize_ = {};
  // The picture is gone: the next frames must not fit the view to its size again.
  OriginalTextureSize_ = {};
  currentCanvasSize_ = {};
  currentCanvasScale_ = 1;
  currentCanvasOffset_ = {};
  ScreenSize_ = {};
}

// Unlocks the gestures itself instead of relying on the completion callback stored with the
// animation.
void CanvasView::CancelCanvasAnimation() {
  canvasAnimationState.Reset();
  if (parts_.gestures->isGestureLocked()) parts_.gestures->SetGestureRecognizersEnabled(true);
}

// A copy of the fields as they are at the call. A target that should use a new fitted size needs a
// copy taken after PrepareCameraViewPort.
CanvasMath::CanvasView CanvasView::CanvasViewState() const {
  CanvasMath::CanvasView view;
  view.ScreenSize = ScreenSize_;
  view.OriginalCanvasSize = OriginalCanvasSize_;
  view.currentCanvasOffset = currentCanvasOffset_;
  view.currentCanvasScale = currentCanvasScale_;
  view.CanvasMinScale = CanvasMinScale_;
  view.CanvasMaxScale = CanvasMaxScale_;
  return view;
}

// ----- host messages --------------------------------------------------------------------

void CanvasView::SetEditCanvasInfo(std::string_view str) {
  if (str.empty()) return;
  const TextPieces fields(str, ',');
  // The maximum comes first, then the minimum: a message beginning with 5,1 allows scales from 1
  // to 5.
  const float maxScale = floatValue(fields.at(0));
  const float minScale = floatValue(fields.at(1));
  const std::string_view colorField = fields.at(2);
  const vesk::Color color = ColorValue(colorField);
  // Limits the canvas arithmetic can keep: NaN or reversed limits would pin every later
  // gesture to one scale, and non-positive ones would let the canvas vanish.
  if (!std::isfinite(maxScale) || !std::isfinite(minScale) || minScale < 0 || maxScale <= 0 || minScale > maxScale) {
    Refuse("SetEditCanvasInfo refused: scale limits [" + Text(minScale) + "," + Text(maxScale) +
           "] must be finite with 0 <= min <= max and max > 0");
    return;
  }
  // New limits do not move the canvas; they count from the next target computed with them. As the
  // checks come first, a refused message changes neither limits nor colours.
  CanvasMaxScale_ = maxScale;
  CanvasMinScale_ = minScale;
  const EditSceneObjects& scene = parts_.scene;
  if (scene.backgroundController != nullptr) scene.backgroundController->SetBackgroundColor(color);
  if (scene.MainRenderCamera != nullptr) scene.MainRenderCamera->backgroundColor = color;
  if (scene.ExtensionRenderCamera != nullptr) scene.ExtensionRenderCamera->backgroundColor = vesk::Color::black();
  if (scene.MagnifierRenderCamera != nullptr) scene.MagnifierRenderCamera->backgroundColor = vesk::Color::black();
  VeskLogger::Log("设置编辑画布信息，放大倍率 [" + Text(CanvasMinScale_) + "," + Text(CanvasMaxScale_) + "], 背景色 " +
                  std::string(colorField));
}

void CanvasView::RequestTavoCanvasBestFitSize(std::string_view v) {
  if (v.empty()) return;
  (void)CalculateCanvasBestFitSize(Common::ExtensionMethold::vector2Value(v), ScreenSize_);
}

void CanvasView::ViewPortAnimationTo(std::string_view v) {
  if (v.empty()) return;
  // Picture width, picture height, seconds, ease. The size is not tested here;
  // UpdateTavoEditCameraViewPort does that once the task resumes.
  const Vector4 value = Common::ExtensionMethold::vector4Value(v);
  const Vector2 target{value.x, value.y};
  if (!IsUsableDuration(value.z)) {
    Refuse("ViewPortAnimationTo refused: duration " + Text(value.z) + " must be a finite number of seconds >= 0");
    return;
  }
  StartSceneTask("ViewPortAnimationTo", ViewPortAnimationToTask(target, value.z, EaseFromField(value.w)));
}

// The arguments are taken by value, so the coroutine owns them while it waits and does not depend
// on the caller's text.
vesk::Task CanvasView::ViewPortAnimationToTask(Vector2 targetTextureSize, float during, Common::Ease ease) {
  // Taken before the wait, so that afterwards the task can tell whether the session token is gone
  // and return without touching a member.
  const std::weak_ptr<char> alive = parts_.session.Token();
  VeskLogger::Log("ViewPortAnimationTo,targetTextureSize:" + Text(targetTextureSize) + ",during:" + Text(during) +
                  ",ease:" + Common::EaseName(ease));
  co_await vesk::WaitForNextFrame{};
  if (alive.expired()) co_return;
  UpdateTavoEditCameraViewPort(targetTextureSize, {0, 0}, 1, during, ease);
}

void CanvasView::CanvasAnimationTo(std::string_view v) {
  if (v.empty()) return;
  // Order of the fields: focus x and y, scale, offset x and y, seconds, ease. With focus 0.5,0.5,
  // offset 0.1,0 and 0.3 seconds, the zoom centre is the screen centre and the pan is a tenth of
  // the screen width.
  const TextPieces fields(v, ',');
  const Vector2 focus{floatValue(fields.at(0)), floatValue(fields.at(1))};
  const float scale = floatValue(fields.at(2));
  const Vector2 offset{floatValue(fields.at(3)), floatValue(fields.at(4))};
  const float duration = floatValue(fields.at(5));
  const Common::Ease ease = EaseFromField(floatValue(fields.at(6)));
  if (!IsFinite(focus) || !IsFinite(offset) || !std::isfinite(scale) || scale <= 0 || !IsUsableDuration(duration)) {
    Refuse("CanvasAnimationTo refused: '" + std::string(v) +
           "' needs a finite focus and offset, a scale > 0 and a duration >= 0");
    return;
  }
  // Computed before anything changes: without a canvas the animation must not start, or
  // the gestures would stay locked with nothing to unlock them.
  const std::optional<CanvasMath::CanvasTransform> target =
      LoggedCanvasTarget(CanvasMath::CanvasAnimationTarget(CanvasViewState(), focus, scale, offset));
  if (!target) return;
  canvasAnimationState.Reset();
  parts_.gestures->SetGestureRecognizersEnabled(false);
  // Starts from the state last applied, so an animation interrupted by this one carries on from
  // where the canvas stood instead of jumping.
  StartCanvasAnimation(CanvasMath::CanvasAnimationValue(currentCanvasSize_, currentCanvasOffset_), *target, duration,
                       ease, [this] { parts_.gestures->SetGestureRecognizersEnabled(true); });
}

// ----- fitting ---------------------------------------------------------------------------

Vector2 CanvasView::CalculateCanvasBestFitSize(Vector2 textureSize, Vector2 screenSize) {
  return CanvasMath::CalculateCanvasBestFitSize(textureSize, screenSize).value_or(Vector2{});
}

// Computes the whole port before writing, so a refusal leaves fields, cameras and background
// untouched. On success the current size becomes the fitted size, while the current offset and
// scale keep their old values until a transform is applied; callers must not treat the three as
// one consistent state in between.
bool CanvasView::PrepareCameraViewPort(Vector2 origTextureSize, Vector2 screenSize) {
  const std::optional<CanvasMath::CameraViewPort> port =
      CanvasMath::CalculateCameraViewPort(origTextureSize, screenSize);
  if (!port) return false;
  ScreenSize_ = port->ScreenSize;
  OriginalTextureSize_ = port->OriginalTextureSize;
  OriginalCanvasSize_ = port->OriginalCanvasSize;
  currentCanvasSize_ = OriginalCanvasSize_;
  const EditSceneObjects& scene = parts_.scene;
  if (vesk::Camera* camera = scene.MainRenderCamera) {
    camera->sceneObject().localPosition = {};
    camera->orthographicSize = port->mainOrthographicSize;
    camera->aspect = port->mainAspect;
  }
  if (vesk::Camera* camera = scene.ExtensionRenderCamera) {
    camera->sceneObject().localPosition = {};
    camera->orthographicSize = port->extensionOrthographicSize;
    camera->aspect = port->extensionAspect;
  }
  if (EditSceneBackgroundController* background = scene.backgroundController) {
    background->sceneObject().localScale = port->backgroundLocalScale;
    background->sceneObject().localPosition = port->backgroundLocalPosition;
  }
  VeskLogger::Log("校正相机视口，orig texture Size:" + Text(origTextureSize) + ",screen Size:" + Text(ScreenSize_) +
                  ", viewport bestfit:" + Text(OriginalCanvasSize_));
  return true;
}

void CanvasView::UpdateTavoEditCameraViewPort(Vector2 targetTextureSize, Vector2 canvasOffset, float scale,
                                              float during, Common::Ease ease) {
  // Zero by zero is what Reset leaves when there is no picture, so it gets a plain log line; other
  // unusable sizes get a warning below.
  if (targetTextureSize == Vector2{0, 0}) {
    VeskLogger::Log("图片大小为 0/0 ，视口校正失败");
    return;
  }
  const Vector2 screen{float(vesk::Screen::width()), float(vesk::Screen::height())};
  if (!CanvasMath::IsUsableSize(targetTextureSize)) {
    Refuse("UpdateTavoEditCameraViewPort refused: picture size " + Text(targetTextureSize) + " must be positive");
    return;
  }
  // Has to be read before PrepareCameraViewPort, which overwrites currentCanvasSize_. For a canvas
  // fitted at 1000 and zoomed to 2000 wide, reading it later would start the animation at 1000, a
  // visible jump.
  const Vector4 start = CanvasMath::CanvasAnimationValue(currentCanvasSize_, currentCanvasOffset_);
  // Fits first: a size that cannot be shown leaves the canvas, its animation and the
  // gestures as they are.
  if (!PrepareCameraViewPort(targetTextureSize, screen)) return;
  canvasAnimationState.Reset();
  parts_.gestures->SetGestureRecognizersEnabled(false);
  VeskLogger::Log("UpdateTavoEditCameraViewPort ,screenSize :" + Text(ScreenSize_) +
                  ",targetTextureSize :" + Text(targetTextureSize) + ", canvas size :" + Text(currentCanvasSize_) +
                  ",canvasOffset :" + Text(canvasOffset) + ", scale:" + Text(scale));
  const std::optional<CanvasMath::CanvasTransform> target =
      LoggedCanvasTarget(CanvasMath::ViewPortFitTarget(CanvasViewState(), canvasOffset, scale));
  if (!target) {
    // No animation will start, so no completion callback would unlock the gestures locked above.
    parts_.gestures->SetGestureRecognizersEnabled(true);
    return;
  }
  // The cameras are already fitted by now, so an unusable duration becomes 0 instead of leaving
  // the canvas without its matching transform.
  StartCanvasAnimation(start, *target, IsUsableDuration(during) ? during : 0, ease,
                       [this] { parts_.gestures->SetGestureRecognizersEnabled(true); });
}

// The same refit that Update does on a screen change, without asking whether the size changed. It
// replaces a running animation.
void CanvasView::ReUpdateTavoEditCameraViewPort() {
  UpdateTavoEditCameraViewPort(OriginalTextureSize_, currentCanvasOffset_, currentCanvasScale_, 0,
                               Common::Ease::OutCubic);
}

// ----- transforms ------------------------------------------------------------------------

std::optional<CanvasMath::CanvasTransform> CanvasView::CalculateCanvasTransform(
    Vector2 /*canvasCurrentSize*/, Vector2 canvasCurrentOffset, float canvasCurrentScale, Vector2 canvasOrigSize,
    Vector2 screenSize, float canvasDeltaOffsetX, float canvasDeltaOffsetY, Vector2 canvasCenterPoint,
    float canvasDeltaScale, float minScale, float maxScale, bool limitTranform) {
  // The current canvas size parameter is ignored: the result's size is canvasOrigSize times the
  // limited scale.
  CanvasMath::CanvasTransformRequest q;
  q.canvasCurrentOffset = canvasCurrentOffset;
  q.canvasCurrentScale = canvasCurrentScale;
  q.canvasOrigSize = canvasOrigSize;
  q.screenSize = screenSize;
  q.canvasDeltaOffsetX = canvasDeltaOffsetX;
  q.canvasDeltaOffsetY = canvasDeltaOffsetY;
  q.canvasCenterPoint = canvasCenterPoint;
  q.canvasDeltaScale = canvasDeltaScale;
  q.minScale = minScale;
  q.maxScale = maxScale;
  q.limitTranform = limitTranform;
  return LoggedCanvasTarget(CanvasMath::CalculateCanvasTransform(q));
}

// Passes the target through unchanged. The logged offset is the one before the pan limit, so it
// can differ from target->offset: with limitTranform, 200 in the log is 0 in the target on an axis
// where the canvas is smaller than the screen.
std::optional<CanvasMath::CanvasTransform> CanvasView::LoggedCanvasTarget(
    std::optional<CanvasMath::CanvasTransform> target) {
  if (target) VeskLogger::Log("位移限制：" + Text(target->overhangOffset.x) + "," + Text(target->overhangOffset.y));
  return target;
}

void CanvasView::UpdateCanvasTranform(const CanvasMath::CanvasTransform& transform, Vector2 screenSize,
                                      bool isNeedUpdateBrushScale, bool excuteFromAnimation) {
  UpdateCanvasTranform(transform.size, transform.offset, transform.scale, screenSize, isNeedUpdateBrushScale,
                       excuteFromAnimation);
}

void CanvasView::UpdateCanvasTranform(Vector2 canvasSize, Vector2 canvasOffset, float canvasScale, Vector2 screenSize,
                                      bool isNeedUpdateBrushScale, bool excuteFromAnimation) {
  StartSceneTask("UpdateCanvasTranform", UpdateCanvasTranformTask(canvasSize, canvasOffset, canvasScale, screenSize,
                                                                  isNeedUpdateBrushScale, excuteFromAnimation));
}

// Applies one transform in two stages: fields, component, background and brushes first, the host
// after the wait. The texture calculation vets both sizes and the offset; the scale is a separate
// argument, not derived from the size, and is therefore checked on its own.
vesk::Task CanvasView::UpdateCanvasTranformTask(Vector2 canvasSize, Vector2 canvasOffset, float canvasScale,
                                                Vector2 screenSize, bool isNeedUpdateBrushScale,
                                                bool excuteFromAnimation) {
  // Refused before anything changes: a canvas without a size would put infinite offsets
  // into the quads and the host's view.
  const std::optional<CanvasMath::CanvasTextureTransform> texture =
      CanvasMath::CalculateCanvasTextureTransform(canvasSize, canvasOffset, screenSize);
  if (!texture || !std::isfinite(canvasScale) || canvasScale <= 0) {
    Refuse("UpdateCanvasTranform refused: canvas size " + Text(canvasSize) + ", offset " + Text(canvasOffset) +
           ", scale " + Text(canvasScale));
    co_return;
  }
  const std::weak_ptr<char> alive = parts_.session.Token();
  // The fields are written before the calls below, because OnViewPortChanged is handed
  // currentCanvasScale_ and must get the new one.
  currentCanvasScale_ = canvasScale;
  currentCanvasOffset_ = canvasOffset;
  currentCanvasSize_ = canvasSize;

  // With no active component this stays false, so the background gets the same arguments as when a
  // component returns false.
  bool handled = false;
  if (Common::IEditComponentControl* component = parts_.components->active()) {
    handled = component->OnViewPortChanged(texture->offset, texture->tiling, currentCanvasScale_, CanvasMinScale_,
                                           CanvasMaxScale_, excuteFromAnimation);
  }
  if (EditSceneBackgroundController* background = parts_.scene.backgroundController) {
    background->UpdateBackgroundTextureTransform(texture->offset, texture->tiling, !handled, true);
  }
  if (isNeedUpdateBrushScale) parts_.gestures->UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();

  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  if (!EngineEnvironment::isDesktopEditor) {
    // The canvas values are this call's own copies, while ScreenSize_ and OriginalCanvasSize_ are
    // read after the wait and can come from a later fit.
    CallEditNativeAPI::OnCanvasTransformChanged(ScreenSize_.x, ScreenSize_.y, OriginalCanvasSize_.x,
                                                OriginalCanvasSize_.y, canvasSize.x, canvasSize.y, canvasOffset.x,
                                                canvasOffset.y, canvasScale);
  }
}

Vector2 CanvasView::ScreenCoordsPointToNormalizedCanvasCoordsPoint(Vector2 screenCoordsPoint,
                                                                   bool isNormalizedPoint) const {
  // Without a canvas every point is off it.
  constexpr float kOff = -1;
  // A working mapping can give negative coordinates too, so (-1, -1) tells a caller only that the
  // point is off the canvas, not that the mapping failed.
  return CanvasMath::ScreenCoordsPointToNormalizedCanvasCoordsPoint(CanvasViewState(), screenCoordsPoint,
                                                                    isNormalizedPoint)
      .value_or(Vector2{kOff, kOff});
}

// ----- animation -------------------------------------------------------------------------

void CanvasView::StartCanvasAnimation(Vector4 startState, const CanvasMath::CanvasTransform& target, float duration,
                                      Common::Ease ease, std::function<void()> onComplete) {
  canvasAnimationState.Reset();
  canvasAnimationState.StartTime = vesk::Time::unscaledTime();
  canvasAnimationState.EasingFunction = Common::GetEasingFunction(ease);
  canvasAnimationState.StartState = startState;
  // Only size and offset are kept; the target's scale is dropped here and worked out again from
  // the width at each step.
  canvasAnimationState.EndState = CanvasMath::CanvasAnimationValue(target.size, target.offset);
  canvasAnimationState.OnComplete = std::move(onComplete);
  canvasAnimationState.Duration = duration;
  canvasAnimationState.Enable = true;
}

void CanvasView::AdvanceCanvasAnimation() {
  const std::optional<Vector4> value = canvasAnimationState.Advance();
  if (!value) return;
  // The first fit of a picture starts from no canvas at all: nothing to show that frame.
  if (!CanvasMath::IsUsableSize({value->x, value->y})) return;
  // Divides by the fitted width as it is now, which after a refit belongs to the new picture:
  // starting from a canvas 2000 wide with a new fitted width of 1000, the scale begins at 2.
  const std::optional<CanvasMath::CanvasTransform> transform =
      CanvasMath::CanvasTransformFromAnimationValue(*value, OriginalCanvasSize_);
  // After Reset there is no fitted size, so the steps of an animation that was not cancelled are
  // refused here and leave the view as it is.
  if (!transform) return;
  UpdateCanvasTranform(*transform, ScreenSize_, true, false);
}

}  // namespace VeskEditEngine::Message
