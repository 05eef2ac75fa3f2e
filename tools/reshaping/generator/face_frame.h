#pragma once

#include <vector>

#include "generator/landmark_file.h"
#include "platform/math/vector.h"

namespace reshaping {

using vesk::Vector2;

// The canonical face as the reshaping stage sees it: its 277 reshaping points (canonical
// pixels, origin between the pupils, y up), its own frame (ex along the pupil line from
// the left pupil 74 to the right pupil 77, ey across it, D the pupil distance), and the
// warp mesh's canonical layout, where the masks are painted.
struct ReshapingFace {
  std::vector<Vector2> E;
  Vector2 origin, ex, ey;
  float D = 1;
  // The model mesh layout: uv = uvScale · (p - E[45]) + (0.5, 0.5) inside the face rim.
  float uvScale = 1;

  // A point in the face's frame, in pupil distances.
  Vector2 Frame(Vector2 p) const;
  Vector2 Frame(int j) const { return Frame(E[static_cast<size_t>(j)]); }
  // Canonical pixels of a layout coordinate (valid inside the rim).
  Vector2 FromUV(Vector2 uv) const;
};

ReshapingFace MakeReshapingFace(const facemesh::Landmarks& canonical);

}  // namespace reshaping
