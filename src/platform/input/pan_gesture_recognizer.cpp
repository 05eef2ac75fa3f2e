/*
 * Recognizes a drag by summing the centroid's movement until it reaches a threshold.
 */
#include "platform/input/pan_gesture_recognizer.h"

namespace vesk {

PanGestureRecognizer::PanGestureRecognizer(int minimumTouches, int maximumTouches) {
  minimumNumberOfTouches = minimumTouches;
  maximumNumberOfTouches = maximumTouches;
}

void PanGestureRecognizer::OnTrackingStarted(std::span<const Touch>) { travelled_ = {}; }

bool PanGestureRecognizer::ShouldBegin(std::span<const Touch>) {
  // A vector sum, so detours cancel: 6 pixels right and 6 back leave 0, not 12.
  travelled_ += deltaTranslation();
  return travelled_.magnitude() >= thresholdUnits;
}

bool PanGestureRecognizer::UpdateValues(std::span<const Touch>, bool) { return false; }

}  // namespace vesk
