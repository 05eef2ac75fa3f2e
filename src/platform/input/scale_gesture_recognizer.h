#pragma once

#include "platform/input/gesture_recognizer.h"

namespace vesk {

// Two touches moving apart or together. Begins once their distance has changed by
// thresholdUnits screen pixels; deltaScale is then the ratio of their distance to the
// distance at the previous event (1 at Began, and whenever the previous distance was too
// small to divide by). The focus and its movement are those of the touches' midpoint.
class ScaleGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr float kDefaultThresholdUnits = 10;
  // Distances below this (fingers on top of each other) give no usable ratio.
  static constexpr float kMinimumDistance = 1;

  ScaleGestureRecognizer();

  float thresholdUnits = kDefaultThresholdUnits;

  float deltaScale() const { return deltaScale_; }
  // The distance between the two touches at the last event, screen pixels.
  float distance() const { return previousDistance_; }

 protected:
  void OnTrackingStarted(std::span<const Touch> touches) override;
  bool ShouldBegin(std::span<const Touch> touches) override;
  bool UpdateValues(std::span<const Touch> touches, bool beginning) override;

 private:
  static float DistanceOf(std::span<const Touch> touches);

  float deltaScale_ = 1;
  float startDistance_ = 0;
  float previousDistance_ = 0;
};

}  // namespace vesk
