/*
 * Spreads points along one line segment at spacing that grows or shrinks linearly away from a
 * split point.
 */
#include "face_model/creat_delta_point.h"

namespace VeskEditEngine {

using vesk::Vector2;

void CreatDeltaPoint(std::vector<Vector2>& pointList, Vector2 startPoint, Vector2 endPoint,
                     float ratio, int count, std::optional<bool> isLeft, std::optional<Vector2> tgp) {
  const Vector2 delta = endPoint - startPoint;
  const Vector2 step = delta / static_cast<float>(count);
  const int half = count / 2;
  Vector2 forward, backward;
  if (tgp) {
    forward = backward = *tgp;
  } else {
    forward = backward = startPoint + delta * (1.0f - ratio);
    pointList.push_back(forward);
  }
  // Also keeps `half` from being zero in the division below.
  if (count < 4) return;
  // The growth per step; the walkers' steps sum to the distance to their end at `half`.
  const Vector2 growth = delta * (ratio - 0.5f) / static_cast<float>(half * (half + 1) / 2);
  // From 0 to 8 with ratio 0.75 and count 4, the split is 2 and the walkers append 4.67 and 0.67;
  // one more step would reach 8 and 0.
  for (int i = 1; i < half; ++i) {
    const Vector2 grown = growth * static_cast<float>(i);
    // An unset `isLeft` differs from both true and false, so both walkers run.
    if (isLeft != false) {
      forward = forward + step + grown;
      pointList.push_back(forward);
    }
    if (isLeft != true) {
      backward = backward - step + grown;
      pointList.push_back(backward);
    }
  }
}

}  // namespace VeskEditEngine
