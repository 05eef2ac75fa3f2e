#pragma once

#include "face_model/vesk_face_feature.h"

namespace VeskEditEngine {

// Builds the 612 extended points of a face into feature.ExtentionFaceMaskPoints1 (emptied
// first) from feature.OrgPoints, which stays as it is. The order is part of the data
// model: point j becomes vertex DefaultFaceData::defaultVertexs[j] of the face mesh.
//   0..16    forehead top and forehead arc     17..56   forehead filling, pushed-out rim
//   57..184  left cheek fans                   185..311 right cheek fans
//   312..323 rim outside the lips              324..411 outer and inner lip curves
//   412..461 eyebrows                          462..493 eye sockets
//   494..557 eye contours                      558..562 nose
//   563..611 landmarks 0..31, 43..51, 78..83, 104, 105
//
// The forehead construction works with the slopes of the contour line L[0]-L[32] and of
// the nose axis L[43]-L[49]; when one of them is exactly vertical (a perfectly upright
// face) those slopes are infinite, so the construction is repeated in a frame turned by
// 45 degrees and the result turned back (the construction commutes with rotation).
// Returns false when the points still are not all finite (coincident landmarks, parallel
// lines); the caller must not build a mesh from them.
// Fewer than 106 landmarks is a caller error (std::invalid_argument).
bool CalExtendPoints(VeskFaceFeature& feature);

}  // namespace VeskEditEngine
