#pragma once

#include "platform/math/vector.h"

namespace VeskEditEngine::IDPhoto {

// A straight line A·x + B·y + C = 0, as the warp shader reads it.
class SegmentInfo {
 public:
  float A = 0, B = 0, C = 0;

  // The line through startP and endP; (A, B) is the direction turned a quarter turn
  // clockwise, so A·x + B·y + C is the signed distance times the segment's length.
  void ReCalculateSegmentInfo(vesk::Vector2 startP, vesk::Vector2 endP) {
    A = endP.y - startP.y;
    B = startP.x - endP.x;
    C = startP.y * endP.x - startP.x * endP.y;
  }
};

}  // namespace VeskEditEngine::IDPhoto
