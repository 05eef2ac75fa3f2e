#pragma once

#include <cstdint>

#include "platform/math/vector.h"

namespace vesk {

// Host touch phase codes.
enum class TouchPhase : int32_t {
  Began = 0,
  Moved = 1,
  Stationary = 2,
  Ended = 3,
  Cancelled = 4,
};

// One finger on the engine's view during the current frame. Positions are screen pixels
// with the origin at the bottom left.
struct Touch {
  int32_t fingerId = -1;
  TouchPhase phase = TouchPhase::Cancelled;
  Vector2 position;
  Vector2 deltaPosition;  // movement since the previous frame
};

}  // namespace vesk
