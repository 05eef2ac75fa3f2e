#pragma once

#include "vision/face_network.h"
#include "vision/face_types.h"

namespace vesk::host::vision {

// Maps the landmark network's 468 face-mesh points onto the engine's 106-point model, in
// the same pixel space and with the same sides as the 68-point mapping: every engine "left"
// group is the picture-left one (the subject's right on a frontal face).
//
// The mesh has points all along the features, so nearly every engine point is a mesh point
// or a point spread by arc length along a run of them: the contour (the face oval from the
// ear's top on one side round the chin to the other, 17 points a half), brow upper and
// lower edges, eye corners, lids and lid centres, the nose bridge, the lower nose edge,
// and the outer and inner lips. Pupils are the centres of the eye rings (the mesh has no
// iris); the nose sides come from the bridge as in the 68-point mapping.
Landmarks106 MapMeshTo106(const MeshPoints& mesh);

}  // namespace vesk::host::vision
