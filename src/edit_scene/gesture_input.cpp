/*
 * Turns touches into brush strokes for the active component or into canvas moves, and applies
 * pinches and brush sizes sent by the host. Recognizer events enter at OnGestureStateChanged,
 * which drops repeats and offers single touches to the component; what it does not consume pans or
 * scales the canvas, and the touch phase is reported either way. When the last recognizer has
 * ended, the canvas springs back inside its limits. Host pinches take their own path through
 * OnCanvasScaleTransformWithTouchChange but share the focus point and the canvas with the
 * recognizers. Brush sizes are kept in a map that exists only between InitializeBasicBrush and a
 * full clean-up.
 */
#include "edit_scene/gesture_input.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "algorithms/extension_methold.h"
#include "components/edit_component_host.h"
#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "components/interface_cast_error.h"
#include "edit_scene/approximately.h"
#include "edit_scene/canvas_targets.h"
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/magnifier.h"
#include "platform/input/gesture_manager.h"
#include "platform/input/gesture_recognizer.h"
#include "platform/input/pan_gesture_recognizer.h"
#include "platform/input/scale_gesture_recognizer.h"
#include "platform/log/vesk_logger.h"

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

// False for NaN and for infinity, either of which would spread through the canvas arithmetic.
bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

GestureInput::GestureInput(EditSceneParts& parts) : parts_(parts) {}

GestureInput::~GestureInput() = default;

// ----- recognizers -----------------------------------------------------------------------

void GestureInput::InitializeGestureRecognizer() {
  // A second call first unregisters the old recognizers, so touches are not handled twice.
  if (!intializedGestureRecognizerList.empty()) GestureRecognizerCleanup();

  auto onePan = std::make_unique<vesk::PanGestureRecognizer>(1, 1);
  onePan->thresholdUnits = 0;
  auto twoPan = std::make_unique<vesk::PanGestureRecognizer>(2, 2);
  auto scale = std::make_unique<vesk::ScaleGestureRecognizer>();
  onePan->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Pan); };
  twoPan->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Pan); };
  scale->StateUpdated = [this](GestureRecognizer& r) { OnGestureStateChanged(r, GestureType::Scale); };
  // Scaling may run alongside either pan, so two fingers can move and zoom the canvas in the same
  // gesture.
  scale->AllowSimultaneousExecution(*onePan);
  scale->AllowSimultaneousExecution(*twoPan);

  intializedGestureRecognizerList.push_back(std::move(onePan));
  intializedGestureRecognizerList.push_back(std::move(twoPan));
  intializedGestureRecognizerList.push_back(std::move(scale));
  if (vesk::GestureManager* manager = vesk::GestureManager::Current()) {
    // The manager gets references to objects owned by this list, so they have to be removed from
    // it before the list is cleared.
    for (const auto& r : intializedGestureRecognizerList) manager->AddGestureRecognizer(*r);
  } else {
    VeskLogger::LogWarning("InitializeGestureRecognizer: no engine is running, touches will not reach the canvas");
  }
}

void GestureInput::SetGestureRecognizersEnabled(bool gestureEnabled) {
  if (vesk::GestureManager* manager = vesk::GestureManager::Current()) manager->SetEnabled(gestureEnabled);
  // Kept separately from the manager's own switch: events are refused by this flag even when no
  // manager is running.
  isGestureLocked_ = !gestureEnabled;
}

void GestureInput::GestureRecognizerCleanup() {
  waitingGestureStart = true;
  isGestureStarted_ = false;
  // Unlocked for the next session: a clean-up during an animation would otherwise leave the
  // manager off with nothing left to switch it back on.
  SetGestureRecognizersEnabled(true);
  for (const auto& r : intializedGestureRecognizerList) {
    if (vesk::GestureManager* manager = r->manager()) manager->RemoveGestureRecognizer(*r);
  }
  intializedGestureRecognizerList.clear();
  // Only the address is compared later, and a new recognizer could be given the same one, so the
  // old address is forgotten.
  lastGestureRecognizer_ = nullptr;
  lastGestureTouchCount = 0;
}

// Each call replaces the remembered event, even when the answer is false, so it may be called only
// once per event.
bool GestureInput::GestureIsValid(GestureRecognizer& r) {
  const auto touches = static_cast<int32_t>(r.trackedTouchCount());
  const auto state = static_cast<int32_t>(r.state());
  // An event is a repeat only of the same recognizer's last one: when a pinch ends, its pan
  // and its scale recognizer both report Ended with the same touches, and the second one
  // is what lets the canvas spring back.
  // A pinch whose midpoint stays put changes only its scale, which counts as movement too.
  const auto* scale = dynamic_cast<const vesk::ScaleGestureRecognizer*>(&r);
  // deltaScale is a ratio, so 1 means no change.
  const bool scaled = scale != nullptr && !Common::Approximately(scale->deltaScale(), 1);
  const bool valid = &r != lastGestureRecognizer_ || touches != lastGestureTouchCount ||
                     !(Common::Approximately(r.DeltaX(), 0) && Common::Approximately(r.DeltaY(), 0)) || scaled ||
                     state != lastGestureRecognizerState;
  lastGestureRecognizer_ = &r;
  lastGestureTouchCount = touches;
  lastGestureRecognizerState = state;
  return valid;
}

// Possible is the resting state of a recognizer that took no part, so it counts as ended. An empty
// list also gives true.
bool GestureInput::IsAllGestureRecognizerEnded() {
  for (const auto& r : intializedGestureRecognizerList) {
    if (r->state() != GestureRecognizerState::Ended && r->state() != GestureRecognizerState::Possible) return false;
  }
  return true;
}

// ----- gesture events --------------------------------------------------------------------

void GestureInput::OnGestureStateChanged(GestureRecognizer& r, GestureType gestureType) {
  // The lock is tested before GestureIsValid, so events that arrive while locked are not
  // remembered as the last ones.
  if (gestureType == GestureType::None || isGestureLocked_ || !GestureIsValid(r)) return;

  // Consuming a touch stops only the canvas movement; the phase is still reported below.
  const bool consumed = UpdateCurrentTouchPosition(r);
  if (!consumed) {
    // A pan moves the canvas by the touches' movement at its current scale; a pinch
    // multiplies the scale by the event's ratio about the fingers' midpoint. Neither is
    // held to the scale limits while the fingers are down: the spring-back at the end
    // brings the canvas back inside them.
    CanvasView& canvas = *parts_.canvas;
    Vector2 pan{0, 0};
    float wantedScale = canvas.currentCanvasScale();
    if (gestureType == GestureType::Pan) {
      pan = {r.DeltaX(), r.DeltaY()};
    } else {
      // The ratio applies to the scale of this moment: 2 with a ratio of 1.1 asks for 2.2.
      wantedScale = canvas.currentCanvasScale() * static_cast<vesk::ScaleGestureRecognizer&>(r).deltaScale();
      // Not updated at Ended, so the spring-back turns on the last midpoint seen while the fingers
      // were down.
      if (r.state() == GestureRecognizerState::Began || r.state() == GestureRecognizerState::Executing) {
        pinchFocusPoint_ = r.touchLocation();
      }
    }
    if (r.state() == GestureRecognizerState::Executing) {
      // A spring-back still running would otherwise go on writing its own values over the fingers'
      // movement.
      canvas.CancelCanvasAnimation();
      if (const auto target = canvas.LoggedCanvasTarget(
              CanvasMath::GestureTarget(canvas.CanvasViewState(), pan, pinchFocusPoint_, wantedScale))) {
        canvas.UpdateCanvasTranform(*target, canvas.ScreenSize(), false, false);
      }
    } else if (r.state() == GestureRecognizerState::Ended) {
      CheckCanvasTranformAutomatically();
    }
  }
  ReportGestureTouchPhase(r);
}

// Merges the events of several recognizers into one sequence for the component. The first Began is
// reported as began, a further Began as moved, an Ended while another recognizer is still active
// as moved, and the last Ended as ended. In a pinch, the pan and scale recognizers thus produce a
// single begin and a single end.
void GestureInput::ReportGestureTouchPhase(GestureRecognizer& r) {
  Common::IEditComponentControl* component = parts_.components->active();
  if (component == nullptr) {
    // The gesture state follows the touches all the same.
    if (r.state() == GestureRecognizerState::Began) {
      isGestureStarted_ = true;
    } else if (isGestureStarted_ && r.state() == GestureRecognizerState::Ended && IsAllGestureRecognizerEnded()) {
      isGestureStarted_ = false;
    }
    return;
  }
  try {
    if (r.state() == GestureRecognizerState::Began) {
      if (isGestureStarted_) {
        component->OnTouchPhaseChanged(kTouchMoved);
        return;
      }
      component->OnTouchPhaseChanged(kTouchBegan);
      // Set after the call: if the component throws on the begin, the moves that follow are not
      // reported to it until another Began gets through.
      isGestureStarted_ = true;
      return;
    }
    if (!isGestureStarted_) return;
    if (r.state() != GestureRecognizerState::Ended || !IsAllGestureRecognizerEnded()) {
      component->OnTouchPhaseChanged(kTouchMoved);
      return;
    }
    component->OnTouchPhaseChanged(kTouchEnded);
    isGestureStarted_ = false;
  } catch (...) {
    VeskLogger::Log("excute this.editComponentControl.OnTouchPhaseChanged failed. error : " +
                    Describe(std::current_exception()));
  }
}

// Follows one-finger strokes and returns true only if the component consumed the touch.
// waitingGestureStart is true between strokes, and gestureCanceled stays true from the moment a
// second finger interrupts a stroke until a new one begins.
bool GestureInput::UpdateCurrentTouchPosition(GestureRecognizer& r) {
  const size_t touches = r.trackedTouchCount();
  // With no component, or one that throws, the touch counts as not consumed and is left to the
  // canvas.
  const auto offer = [&](Vector2 point, int32_t phase) {
    Common::IEditComponentControl* component = parts_.components->active();
    if (component == nullptr) return false;
    try {
      return component->OnTouchPositionChanged(point, phase);
    } catch (...) {
      VeskLogger::Log("excute this.editComponentControl.OnTouchPositionChanged failed. error : " +
                      Describe(std::current_exception()));
      return false;
    }
  };

  // A stroke is running when waitingGestureStart is false. After the cancel, lifting one finger
  // does not resume the stroke: the remaining finger's moves are ignored until a fresh Began.
  if (!waitingGestureStart && touches > 1 && !gestureCanceled) {
    // A second finger cancels a one-finger stroke.
    offer({0, 0}, kTouchCancelled);
    waitingGestureStart = true;
    gestureCanceled = true;
    return false;
  }
  // Further events of a multi-finger gesture end here and move only the canvas.
  if (touches != 1) return false;

  const Vector2 focus = r.touchLocation();
  // Off the canvas (-1, -1) while there is no canvas to map the touch onto.
  const Vector2 p = parts_.canvas->ScreenCoordsPointToNormalizedCanvasCoordsPoint(focus, false);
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
  Magnifier& magnifier = *parts_.magnifier;
  // Follows each accepted begin, move and end of a stroke, whether or not the component consumed
  // it.
  magnifier.UpdateMagnifierRenderCameraIfNeeded(magnifier.MagnifierFocusFromScreenPoint(focus));
  return consumed;
}

// ----- springing back --------------------------------------------------------------------

void GestureInput::CheckCanvasTranformAutomatically() {
  // Back inside the limits, keeping the scale the fingers left when it is allowed, and
  // panned no further than the canvas overhangs the screen.
  if (IsAllGestureRecognizerEnded()) SpringBack(parts_.canvas->currentCanvasScale());
}

// A scale of 1 is wanted here, whatever scale the fingers left.
void GestureInput::AutoResetToDefault() { SpringBack(1); }

void GestureInput::SpringBack(float wantedScale) {
  CanvasView& canvas = *parts_.canvas;
  const std::optional<CanvasMath::CanvasTransform> target =
      canvas.LoggedCanvasTarget(CanvasMath::SpringBackTarget(canvas.CanvasViewState(), pinchFocusPoint_, wantedScale));
  // Without a usable target, an animation already running is left to finish.
  if (!target) return;
  canvas.CancelCanvasAnimation();
  // Starts from the size and offset the canvas has now, so it does not jump first.
  canvas.StartCanvasAnimation(
      CanvasMath::CanvasAnimationValue(canvas.currentCanvasSize(), canvas.currentCanvasOffset()), *target,
      kSpringBackSeconds, Common::Ease::OutCubic, nullptr);
}

// ----- host pinch ------------------------------------------------------------------------

void GestureInput::OnCanvasScaleTransformWithTouchChange(std::string_view value) {
  VeskLogger::Log("===============》 【客户端】  画布大小变换:" + std::string(value));
  if (value.empty()) return;
  // The fields are focus x, focus y, scale, lowest scale, highest scale, phase, auto-reset flag
  // and brush-size flag. For example, "0.5,0.5,1.2,1,4,1,0,1" is a move about the screen centre at
  // 1.2 times the starting scale, with brush sizes updated.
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
  // An auto-reset uses neither the limits nor the scale sent with it, so they are not checked
  // then.
  if (!autoReset &&
      (!std::isfinite(minScale) || !std::isfinite(maxScale) || minScale < 0 || maxScale <= 0 || minScale > maxScale)) {
    return refuse("the scale limits must be finite with 0 <= min <= max and max > 0");
  }
  // The scale is read only in phase 1, so in other phases its value does not matter.
  if (!autoReset && phase == 1 && (!std::isfinite(scale) || scale <= 0)) return refuse("the scale must be above 0");

  CanvasView& canvas = *parts_.canvas;
  // The host sends the focus as a fraction of the screen: (0.5, 0.5) on 1080 x 2400 becomes (540,
  // 1200).
  pinchFocusPoint_ = {focus.x * canvas.ScreenSize().x, focus.y * canvas.ScreenSize().y};
  // Returns before the limits are stored, so the reset works with the earlier ones, but around the
  // new focus point.
  if (autoReset) {
    AutoResetToDefault();
    return;
  }
  canvas.SetScaleLimits(minScale, maxScale);
  switch (phase) {
    case 0:
      lastPinchFocusPoint = pinchFocusPoint_;
      // The scale at the start is the base for the whole pinch, as the host sends scales relative
      // to it.
      currentScale_ = canvas.currentCanvasScale();
      VeskLogger::Log("===============》 按下缩放值:" + Text(currentScale_));
      break;
    case 1: {
      // The focus moves by the difference from the previous event, while the scale is measured
      // from the start. With a base of 2, a received 1.5 asks for 3, and a repeated 1.5 asks for 3
      // again instead of growing.
      const Vector2 delta = pinchFocusPoint_ - lastPinchFocusPoint;
      VeskLogger::Log("===============》 偏移量:" + Text(delta.x) + "," + Text(delta.y));
      VeskLogger::Log("===============》 收到缩放值:" + Text(scale) + ",实际缩放值:" + Text(scale * currentScale_));
      canvas.CancelCanvasAnimation();
      const std::optional<CanvasMath::CanvasTransform> target = canvas.LoggedCanvasTarget(CanvasMath::HostPinchTarget(
          canvas.CanvasViewState(), delta, pinchFocusPoint_, scale * currentScale_, minScale, maxScale));
      // The brush-size flag is passed on here, whereas recognizer gestures pass false in its
      // place.
      if (target) canvas.UpdateCanvasTranform(*target, canvas.ScreenSize(), updateBrushSize, false);
      lastPinchFocusPoint = pinchFocusPoint_;
      break;
    }
    case 2:
      lastPinchFocusPoint = {0, 0};
      // A further phase 1 needs a new phase 0 first, because any scale multiplied by this base
      // would be 0.
      currentScale_ = 0;
      break;
    default:
      break;
  }
}

// ----- brush sizes -----------------------------------------------------------------------

void GestureInput::SetBrushSize(std::string_view brushInfo) {
  VeskLogger::Log("初始化笔刷：" + std::string(brushInfo));
  if (brushInfo.empty()) return;
  // The message holds the brush mode and then its size.
  const TextPieces fields(brushInfo, ',');
  const int32_t brushMode = intValue(fields.at(0));
  const float size = floatValue(fields.at(1));
  // The map is absent before InitializeBasicBrush and after a full clean-up.
  if (!brushOriginalSizeDict_) {
    VeskLogger::LogWarning("SetBrushSize ignored: the engine has not been launched");
    return;
  }
  // The size is stored together with the screen and original canvas widths. If the map turns it
  // down, nothing is pushed to the brush.
  if (!brushOriginalSizeDict_->SetOriginalSize(brushMode, size, parts_.canvas->ScreenSize().x,
                                               parts_.canvas->OriginalCanvasSize().x)) {
    return;
  }
  UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
}

void GestureInput::UpdateBrushSizeWithCurrentViewPortScaleIfNeeded() {
  if (!brushOriginalSizeDict_) return;
  const std::vector<BrushSizeMap::Entry> sizes =
      brushOriginalSizeDict_->TakeSizesToPush(parts_.canvas->currentCanvasScale());
  // Leaving here when nothing is due means that a component without brush control is not asked for
  // one needlessly.
  if (sizes.empty()) return;
  auto& brush = parts_.components->Require<BasicBrush::IBasicBrushControl>("IBasicBrushControl");
  for (const auto& [mode, size] : sizes) brush.SetBrushSize(BasicBrush::BasicBrushMode(mode), size);
}

// Also replaces an existing map, so sizes from an earlier launch are gone.
void GestureInput::InitializeBasicBrush() { brushOriginalSizeDict_.emplace(); }

// A partial clean-up empties the map but keeps it, so new sizes are still accepted. A full one
// removes it, and SetBrushSize then ignores messages until InitializeBasicBrush runs again.
void GestureInput::BasicBrushCleanup(bool fullyCleanup) {
  if (brushOriginalSizeDict_) brushOriginalSizeDict_->Clear();
  if (fullyCleanup) brushOriginalSizeDict_.reset();
}

}  // namespace VeskEditEngine::Message
