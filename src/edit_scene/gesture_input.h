#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "edit_scene/brush_size_map.h"
#include "platform/math/vector.h"

namespace vesk {
class GestureRecognizer;
}

namespace VeskEditEngine::Message {

struct EditSceneParts;

// Touches on the view: one touch goes to the active component first (a brush stroke) and
// moves the canvas only when the component lets it go; two touches pan and pinch. When all
// touches have lifted the canvas springs back inside its scale limits. The host can drive a
// pinch itself, and brush sizes given in screen terms follow the zoom.
class GestureInput {
 public:
  enum class GestureType : int32_t { None = 0, Pan = 1, Scale = 2 };

  explicit GestureInput(EditSceneParts& parts);
  ~GestureInput();
  GestureInput(const GestureInput&) = delete;
  GestureInput& operator=(const GestureInput&) = delete;

  // Host messages.
  void OnCanvasScaleTransformWithTouchChange(std::string_view value);
  void SetBrushSize(std::string_view brushInfo);

  void InitializeGestureRecognizer();
  void SetGestureRecognizersEnabled(bool gestureEnabled);
  void GestureRecognizerCleanup();
  // Whether a recognizer's event is news rather than a repeat of its last one.
  bool GestureIsValid(vesk::GestureRecognizer& r);
  void UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
  void InitializeBasicBrush();
  void BasicBrushCleanup(bool fullyCleanup);

  // While a viewport or canvas animation runs, touches do not move the canvas.
  bool isGestureLocked() const { return isGestureLocked_; }
  size_t recognizerCount() const { return intializedGestureRecognizerList.size(); }
  // Brush sizes per brush mode at canvas scale 1; none until Preload.
  const std::optional<BrushSizeMap>& brushOriginalSizeDict() const { return brushOriginalSizeDict_; }
  float currentScale() const { return currentScale_; }
  // Where the last pinch was centred, in screen pixels.
  vesk::Vector2 pinchFocusPoint() const { return pinchFocusPoint_; }
  // Whether the component has been told that a gesture began and not yet that it ended.
  bool isGestureStarted() const { return isGestureStarted_; }

 private:
  void OnGestureStateChanged(vesk::GestureRecognizer& gestureRecognizer, GestureType gestureType);
  bool UpdateCurrentTouchPosition(vesk::GestureRecognizer& activeGestureRecognizer);
  bool IsAllGestureRecognizerEnded();
  void CheckCanvasTranformAutomatically();
  void AutoResetToDefault();
  // Animates the canvas back inside its limits, towards `wantedScale`, about the pinch focus.
  void SpringBack(float wantedScale);
  // Tells the component about the touch phase of a gesture event.
  void ReportGestureTouchPhase(vesk::GestureRecognizer& r);

  EditSceneParts& parts_;
  // Brush sizes per brush mode at canvas scale 1, with the scale of the last push.
  std::optional<BrushSizeMap> brushOriginalSizeDict_;
  std::vector<std::unique_ptr<vesk::GestureRecognizer>> intializedGestureRecognizerList;
  vesk::Vector2 pinchFocusPoint_;
  vesk::Vector2 lastPinchFocusPoint;
  bool waitingGestureStart = true;
  bool gestureCanceled = false;
  int32_t lastGestureTouchCount = 0;
  int32_t lastGestureRecognizerState = 32;  // a GestureRecognizerState: failed
  float currentScale_ = 0;                  // canvas scale at pinch start
  bool isGestureStarted_ = false;
  bool isGestureLocked_ = false;
  // The recognizer whose event GestureIsValid saw last: repeats are judged per recognizer.
  const vesk::GestureRecognizer* lastGestureRecognizer_ = nullptr;
};

}  // namespace VeskEditEngine::Message
