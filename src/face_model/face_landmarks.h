#pragma once

#include <cstddef>

namespace VeskEditEngine {

// The landmark model: 106 points per face, L[0] .. L[105]. "Left" is the side on which the
// contour starts (L[0]); for an upright frontal face that is the picture's left.
//   0..32 contour (16 the chin)      33..37, 38..42 upper brow edges
//   43..46 nose bridge (46 the tip)  47..51 lower nose edge (49 the centre)
//   52..57, 58..63 eye contours      64..67, 68..71 lower brow edges
//   72..77 lid centres and pupils    78..83 nose sides
//   84..95 outer lips                96..103 inner lips      104, 105 pupils again
constexpr size_t kLandmarkCount = 106;
// The host sends every face as 106 (x, y) pairs in one float array.
constexpr size_t kLandmarkFloatsPerFace = 2 * kLandmarkCount;
// Extended points of a face, one per face-mesh vertex.
constexpr size_t kExtendedPointCount = 612;

}  // namespace VeskEditEngine
