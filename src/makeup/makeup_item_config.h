#pragma once

#include "platform/math/vector.h"

namespace VeskEditEngine::IDPhoto {

// Where a package's textures sit on the reference face canvas: `CropOffset` is the
// region's top-left corner (x, y, measured from the canvas's top-left) and its width and
// height, in the units of `FullSize`, the canvas's width and height.
struct MakeupItemConfig {
  vesk::Vector4 CropOffset{0, 0, 1, 1};
  vesk::Vector2 FullSize{1, 1};
};

}  // namespace VeskEditEngine::IDPhoto
