// Touches on the view: one touch goes to the active component first (a brush stroke) and
// moves the canvas only when the component lets it go; two touches pan and pinch. When all
// touches have lifted the canvas springs back inside its scale limits. The host can drive a
// pinch itself, and brush sizes given in screen terms follow the zoom.

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "algorithms/extension_methold.h"
#include "edit_scene/approximately.h"
#include "edit_scene/canvas_targets.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "components/interface_cast_error.h"
#include "host_bridge/vesk_logger.h"
#include "platform/input/gesture_manager.h"
#include "platform/input/gesture_recognizer.h"
#include "platform/input/pan_gesture_recognizer.h"
#include "platform/input/scale_gesture_recognizer.h"

namespace VeskEditEngine::Message {
namespace {

using Common::TextPieces;
using Common::ExtensionMethold::floatValue;
using Common::ExtensionMethold::intValue;
using vesk::GestureRecognizer;
using vesk::GestureRecognizerState;
using vesk::Vector2;

constexpr int32_t kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 3, kTouchCancelled = 4;
constexpr float kSpringBackSeconds = 0.3f;

std::string Text(float v) { return VeskLogger::TextOf(v); }

std::string Describe(const std::exception_ptr& failure) { return vesk::detail::DescribeFailure(failure); }

bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ----- recognizers -----------------------------------------------------------------------

void EditSceneMessageController::InitializeGestureRecognizer() {
  if (!intializedGestureRecognizerList.empty()) GestureRecognizerCleanup();

  auto onePan = std::make_unique<vesk::PanGestureRecognizer>(1, 1);
  onePan->thresholdUnits = 0;
  auto twoPan = std::make_unique<vesk::PanGestureRecognizer>(2, 2);
  auto scale = std::make_unique<vesk::ScaleGestureRecognizer>();
  onePan->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Pan); };
  twoPan->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Pan); };
  scale->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Scale); };
  scale->AllowSimultaneousExecution(*onePan);
  scale->AllowSimultaneousExecution(*twoPan);

  intializedGestureRecognizerList.push_back(std::move(onePan));
  intializedGestureRecognizerList.push_back(std::move(twoPan));
  intializedGestureRecognizerList.push_back(std::move(scale));
  if (vesk::GestureManager* manager = vesk::GestureManager::Current()) {
    for (const auto& r : intializedGestureRecognizerList) manager->AddGestureRecognizer(*r);
  } else {
    VeskLogger::LogWarning("InitializeGestureRecognizer: no engine is running, touches will not reach the canvas");
  }
}

void EditSceneMessageController::SetGestureRecognizersEnabled(bool gestureEnabled) {
  if (vesk::GestureManager* manager = vesk::GestureManager::Current()) manager->SetEnabled(gestureEnabled);
  isGestureLocked = !gestureEnabled;
}

void EditSceneMessageController::GestureRecognizerCleanup() {
  waitingGestureStart = true;
  isGestureStarted = false;
  // Unlocked for the next session: a clean-up during an animation would otherwise leave the
  // manager off with nothing left to switch it back on.
  SetGestureRecognizersEnabled(true);
  for (const auto& r : intializedGestureRecognizerList) {
    if (vesk::GestureManager* manager = r->manager()) manager->RemoveGestureRecognizer(*r);
  }
  intializedGestureRecognizerList.clear();
  lastGestureRecognizer_ = nullptr;
  lastGestureTouchCount = 0;
}

bool EditSceneMessageController::GestureIsValid(GestureRecognizer& r) {
  const auto touches = static_cast<int32_t>(r.trackedTouchCount());
  const auto state = static_cast<int32_t>(r.state());
  // An event is a repeat only of the same recognizer's last one: when a pinch ends, its pan
  // and its scale recognizer both report Ended with the same touches, and the second one
  // is what lets the canvas spring back.
  // A pinch whose midpoint stays put changes only its scale, which counts as movement too.
  const auto* scale = dynamic_cast<const vesk::ScaleGestureRecognizer*>(&r);
  const bool scaled = scale != nullptr && !Common::Approximately(scale->deltaScale(), 1);
  const bool valid = &r != lastGestureRecognizer_ || touches != lastGestureTouchCount ||
                     !(Common::Approximately(r.DeltaX(), 0) && Common::Approximately(r.DeltaY(), 0)) || scaled ||
                     state != lastGestureRecognizerState;
  lastGestureRecognizer_ = &r;
  lastGestureTouchCount = touches;
  lastGestureRecognizerState = state;
  return valid;
}

bool EditSceneMessageController::IsAllGestureRecognizerEnded() {
  for (const auto& r : intializedGestureRecognizerList) {
    if (r->state() != GestureRecognizerState::Ended && r->state() != GestureRecognizerState::Possible) return false;
  }
  return true;
}

// ----- gesture events --------------------------------------------------------------------

void EditSceneMessageController::OnGestureStateChanged(GestureRecognizer& r, GestureType gestureType) {
  if (gestureType == GestureType::None || isGestureLocked || !GestureIsValid(r)) return;

  const bool consumed = UpdateCurrentTouchPosition(r);
  if (!consumed) {
    // A pan moves the canvas by the touches' movement at its current scale; a pinch
    // multiplies the scale by the event's ratio about the fingers' midpoint. Neither is
    // held to the scale limits while the fingers are down: the spring-back at the end
    // brings the canvas back inside them.
    Vector2 pan{0, 0};
    float wantedScale = currentCanvasScale;
    if (gestureType == GestureType::Pan) {
      pan = {r.DeltaX(), r.DeltaY()};
    } else {
      wantedScale = currentCanvasScale * static_cast<vesk::ScaleGestureRecognizer&>(r).deltaScale();
      if (r.state() == GestureRecognizerState::Began || r.state() == GestureRecognizerState::Executing) {
        pinchFocusPoint = r.touchLocation();
      }
    }
    if (r.state() == GestureRecognizerState::Executing) {
      CancelCanvasAnimation();
      if (const auto target =
              LoggedCanvasTarget(CanvasMath::GestureTarget(CanvasViewState(), pan, pinchFocusPoint, wantedScale))) {
        UpdateCanvasTranform(*target, ScreenSize, false, false);
      }
    } else if (r.state() == GestureRecognizerState::Ended) {
      CheckCanvasTranformAutomatically();
    }
  }
  ReportGestureTouchPhase(r);
}

void EditSceneMessageController::ReportGestureTouchPhase(GestureRecognizer& r) {
  if (components_.active() == nullptr) {
    // The gesture state follows the touches all the same.
    if (r.state() == GestureRecognizerState::Began) {
      isGestureStarted = true;
    } else if (isGestureStarted && r.state() == GestureRecognizerState::Ended && IsAllGestureRecognizerEnded()) {
      isGestureStarted = false;
    }
    return;
  }
  try {
    if (r.state() == GestureRecognizerState::Began) {
      if (isGestureStarted) {
        components_.active()->OnTouchPhaseChanged(kTouchMoved);
        return;
      }
      components_.active()->OnTouchPhaseChanged(kTouchBegan);
      isGestureStarted = true;
      return;
    }
    if (!isGestureStarted) return;
    if (r.state() != GestureRecognizerState::Ended || !IsAllGestureRecognizerEnded()) {
      components_.active()->OnTouchPhaseChanged(kTouchMoved);
      return;
    }
    components_.active()->OnTouchPhaseChanged(kTouchEnded);
    isGestureStarted = false;
  } catch (...) {
    VeskLogger::Log("excute this.editComponentControl.OnTouchPhaseChanged failed. error : " +
                    Describe(std::current_exception()));
  }
}

bool EditSceneMessageController::UpdateCurrentTouchPosition(GestureRecognizer& r) {
  const size_t touches = r.trackedTouchCount();
  const auto offer = [&](Vector2 point, int32_t phase) {
    if (components_.active() == nullptr) return false;
    try {
      return components_.active()->OnTouchPositionChanged(point, phase);
    } catch (...) {
      VeskLogger::Log("excute this.editComponentControl.OnTouchPositionChanged failed. error : " +
                      Describe(std::current_exception()));
      return false;
    }
  };

  if (!waitingGestureStart && touches > 1 && !gestureCanceled) {
    // A second finger cancels a one-finger stroke.
    offer({0, 0}, kTouchCancelled);
    waitingGestureStart = true;
    gestureCanceled = true;
    return false;
  }
  if (touches != 1) return false;

  const Vector2 focus = r.touchLocation();
  // Off the canvas (-1, -1) while there is no canvas to map the touch onto.
  const Vector2 p = ScreenCoordsPointToNormalizedCanvasCoordsPoint(focus, false);
  const GestureRecognizerState state = r.state();
  bool consumed = false;
  if (state == GestureRecognizerState::Began && waitingGestureStart) {
    waitingGestureStart = false;
    gestureCanceled = false;
    consumed = offer(p, kTouchBegan);
  } else if ((state != GestureRecognizerState::Began && waitingGestureStart) || gestureCanceled) {
    return false;
  } else if (state == GestureRecognizerState::Ended) {
    waitingGestureStart = true;
    gestureCanceled = false;
    consumed = offer(p, kTouchEnded);
  } else if (state == GestureRecognizerState::Executing) {
    consumed = offer(p, kTouchMoved);
  } else {
    return false;
  }
  UpdateMagnifierRenderCameraIfNeeded(MagnifierFocusFromScreenPoint(focus));
  return consumed;
}

// ----- springing back --------------------------------------------------------------------

void EditSceneMessageController::CancelCanvasAnimation() {
  canvasAnimationState.Reset();
  if (isGestureLocked) SetGestureRecognizersEnabled(true);
}

void EditSceneMessageController::CheckCanvasTranformAutomatically() {
  // Back inside the limits, keeping the scale the fingers left when it is allowed, and
  // panned no further than the canvas overhangs the screen.
  if (IsAllGestureRecognizerEnded()) SpringBack(currentCanvasScale);
}

void EditSceneMessageController::AutoResetToDefault() { SpringBack(1); }

void EditSceneMessageController::SpringBack(float wantedScale) {
  const std::optional<CanvasMath::CanvasTransform> target =
      LoggedCanvasTarget(CanvasMath::SpringBackTarget(CanvasViewState(), pinchFocusPoint, wantedScale));
  if (!target) return;
  CancelCanvasAnimation();
  StartCanvasAnimation(CanvasMath::CanvasAnimationValue(currentCanvasSize, currentCanvasOffset), *target,
                       kSpringBackSeconds, Common::Ease::OutCubic, nullptr);
}

// ----- host pinch ------------------------------------------------------------------------

void EditSceneMessageController::OnCanvasScaleTransformWithTouchChange(std::string_view value) {
  VeskLogger::Log("===============》 【客户端】  画布大小变换:" + std::string(value));
  if (value.empty()) return;
  const TextPieces fields(value, ',');
  const Vector2 focus{floatValue(fields.at(0)), floatValue(fields.at(1))};
  const float scale = floatValue(fields.at(2));
  const float minScale = floatValue(fields.at(3));
  const float maxScale = floatValue(fields.at(4));
  const int32_t phase = intValue(fields.at(5));
  const bool autoReset = intValue(fields.at(6)) == 1;
  const bool updateBrushSize = intValue(fields.at(7)) == 1;

  // Checked before anything is stored, so a bad event leaves the pinch as it was.
  const auto refuse = [&](const char* why) {
    VeskLogger::LogWarning(std::string("OnCanvasScaleTransformWithTouchChange refused: ") + why);
  };
  if (!IsFinite(focus)) return refuse("the focus point is not a number");
  if (!autoReset && (!std::isfinite(minScale) || !std::isfinite(maxScale) || minScale < 0 || maxScale <= 0 ||
                     minScale > maxScale)) {
    return refuse("the scale limits must be finite with 0 <= min <= max and max > 0");
  }
  if (!autoReset && phase == 1 && (!std::isfinite(scale) || scale <= 0)) return refuse("the scale must be above 0");

  pinchFocusPoint = {focus.x * ScreenSize.x, focus.y * ScreenSize.y};
  if (autoReset) {
    AutoResetToDefault();
    return;
  }
  CanvasMaxScale = maxScale;
  CanvasMinScale = minScale;
  switch (phase) {
    case 0:
      lastPinchFocusPoint = pinchFocusPoint;
      currentScale = currentCanvasScale;
      VeskLogger::Log("===============》 按下缩放值:" + Text(currentScale));
      break;
    case 1: {
      const Vector2 delta = pinchFocusPoint - lastPinchFocusPoint;
      VeskLogger::Log("===============》 偏移量:" + Text(delta.x) + "," + Text(delta.y));
      VeskLogger::Log("===============》 收到缩放值:" + Text(scale) + ",实际缩放值:" + Text(scale * currentScale));
      CancelCanvasAnimation();
      const std::optional<CanvasMath::CanvasTransform> target = LoggedCanvasTarget(CanvasMath::HostPinchTarget(
          CanvasViewState(), delta, pinchFocusPoint, scale * currentScale, minScale, maxScale));
      if (target) UpdateCanvasTranform(*target, ScreenSize, updateBrushSize, false);
      lastPinchFocusPoint = pinchFocusPoint;
      break;
    }
    case 2:
      lastPinchFocusPoint = {0, 0};
      currentScale = 0;
      break;
    default:
      break;
  }
}

// ----- brush sizes -----------------------------------------------------------------------

void EditSceneMessageController::SetBrushSize(std::string_view brushInfo) {
  VeskLogger::Log("初始化笔刷：" + std::string(brushInfo));
  if (brushInfo.empty()) return;
  const TextPieces fields(brushInfo, ',');
  const int32_t brushMode = intValue(fields.at(0));
  const float size = floatValue(fields.at(1));
  if (!brushOriginalSizeDict) {
    VeskLogger::LogWarning("SetBrushSize ignored: the engine has not been launched");
    return;
  }
  if (!brushOriginalSizeDict->SetOriginalSize(brushMode, size, ScreenSize.x, OriginalCanvasSize.x)) return;
  UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
}

void EditSceneMessageController::UpdateBrushSizeWithCurrentViewPortScaleIfNeeded() {
  if (!brushOriginalSizeDict) return;
  const std::vector<BrushSizeMap::Entry> sizes = brushOriginalSizeDict->TakeSizesToPush(currentCanvasScale);
  if (sizes.empty()) return;
  auto& brush = components_.Require<BasicBrush::IBasicBrushControl>("IBasicBrushControl");
  for (const auto& [mode, size] : sizes) brush.SetBrushSize(BasicBrush::BasicBrushMode(mode), size);
}

void EditSceneMessageController::InitializeBasicBrush() { brushOriginalSizeDict.emplace(); }

void EditSceneMessageController::BasicBrushCleanup(bool fullyCleanup) {
  if (brushOriginalSizeDict) brushOriginalSizeDict->Clear();
  if (fullyCleanup) brushOriginalSizeDict.reset();
}

}  // namespace VeskEditEngine::Message
