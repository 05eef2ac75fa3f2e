/*
 * Recognizes a pinch from the distance between two fingers: the distance at tracking start decides
 * when it begins, and the one at the previous event gives the ratio.
 */
#include "platform/input/scale_gesture_recognizer.h"

#include <cmath>

namespace vesk {

ScaleGestureRecognizer::ScaleGestureRecognizer() {
  minimumNumberOfTouches = 2;
  maximumNumberOfTouches = 2;
}

float ScaleGestureRecognizer::DistanceOf(std::span<const Touch> touches) {
  // The first two fingers down; a third one only ever shows up in the event it ends.
  return touches.size() < 2 ? 0 : Vector2::Distance(touches[0].position, touches[1].position);
}

void ScaleGestureRecognizer::OnTrackingStarted(std::span<const Touch> touches) {
  startDistance_ = previousDistance_ = DistanceOf(touches);
  deltaScale_ = 1;
}

bool ScaleGestureRecognizer::ShouldBegin(std::span<const Touch> touches) {
  // Either direction counts: from 100 pixels, both 90 and 110 begin at the default threshold.
  return std::abs(DistanceOf(touches) - startDistance_) >= thresholdUnits;
}

bool ScaleGestureRecognizer::UpdateValues(std::span<const Touch> touches, bool beginning) {
  const float distance = DistanceOf(touches);
  const bool changed = distance != previousDistance_;
  // Going from 100 to 150 gives 1.5. Began reports 1, so the travel spent reaching the threshold
  // is not part of the scale.
  deltaScale_ = beginning || previousDistance_ < kMinimumDistance ? 1 : distance / previousDistance_;
  previousDistance_ = distance;
  return changed && !beginning;
}

}  // namespace vesk
