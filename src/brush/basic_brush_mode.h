#pragma once

#include <cstdint>

namespace VeskEditEngine::BasicBrush {

// What painting with the current brush does.
enum class BasicBrushMode : int32_t {
  None = 0,
  Brush = 1,    // painting adds the effect
  Erasing = 2,  // painting removes the effect
  Waiting = 3,
};

}  // namespace VeskEditEngine::BasicBrush
