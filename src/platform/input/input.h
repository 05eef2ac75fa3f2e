#pragma once

#include <cstddef>
#include <span>

#include "platform/input/touch.h"

namespace vesk {

// Static-style access to the touches of the engine running on this thread (see
// Runtime::Current); no touches without one.
class Input {
 public:
  static size_t touchCount();
  // Touch `index` of this frame, 0 <= index < touchCount(); an index out of range is
  // logged and gives a default Touch (finger -1, cancelled).
  static Touch GetTouch(size_t index);
  static std::span<const Touch> touches();
  // The first touch's position, or where the last touch was; (0, 0) before any.
  static Vector2 mousePosition();
};

}  // namespace vesk
