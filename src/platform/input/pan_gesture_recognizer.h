#pragma once

#include "platform/input/gesture_recognizer.h"

namespace vesk {

// Touches moving together. Begins once the centroid has moved thresholdUnits screen
// pixels from where the touches came down (at once with a threshold of 0, so a tap is a
// gesture too); then every frame the touches move is one executing event.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr float kDefaultThresholdUnits = 10;

  PanGestureRecognizer() = default;
  PanGestureRecognizer(int minimumTouches, int maximumTouches);

  float thresholdUnits = kDefaultThresholdUnits;

 protected:
  void OnTrackingStarted(std::span<const Touch> touches) override;
  bool ShouldBegin(std::span<const Touch> touches) override;
  bool UpdateValues(std::span<const Touch> touches, bool beginning) override;

 private:
  Vector2 travelled_;
};

}  // namespace vesk
