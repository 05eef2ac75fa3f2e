#pragma once

#include <array>

#include "generator/face_frame.h"
#include "platform/io/image.h"

namespace reshaping {

// The three reshaping masks in the warp mesh's canonical layout (size x size, RGBA, bottom
// row first, alpha 255), one feathered region per channel:
//   deforamtionMask_1  R movable area  G eyes   B eyebrows
//   deforamtionMask_2  R nose          G mouth  B chin and jaw
//   deforamtionMask_3  R cheekbones    G forehead  B temples
std::array<vesk::Image, 3> PaintReshapingMasks(const ReshapingFace& face, int size);

}  // namespace reshaping
