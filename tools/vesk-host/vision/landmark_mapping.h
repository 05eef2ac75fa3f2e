#pragma once

#include "vision/face_types.h"

namespace vesk::host::vision {

// Maps dlib's 68 points (iBUG order) onto the engine's 106-point model, in the same pixel
// space. "Left" in the engine is the side where the contour starts; dlib's jaw starts on
// the subject's right, which is the picture's left for a frontal face, so every engine
// "left" group here is the picture-left one.
//
// Taken over directly: brow upper edges, nose bridge, lower nose edge, eye corners and
// lids, outer and inner lips. Resampled: the contour (17 -> 33 points by arc length, each
// half separately so that the chin stays at 16). Synthesised from the face's own scale:
// brow lower edges, lid centres, pupils and nose sides.
Landmarks106 MapLandmarks68To106(const Landmarks68& p);

// The nose sides (78..83), offset across the face (along the pupils' line, 74 -> 77) from
// the bridge points 44, 45 and the tip 46 by fractions of the nose width (47 -> 51).
void AddNoseSides(Landmarks106& L);

}  // namespace vesk::host::vision
