#pragma once

#include <vector>

#include "face_model/face_mesh_data.h"
#include "face_model/vesk_face_feature.h"
#include "host_bridge/native_faces_data.h"
#include "platform/math/vector.h"

namespace VeskEditEngine {

// The most faces a detection may report; a larger count is refused as corrupt.
constexpr int kMaxReportedFaces = 1024;

// Builds the face records and meshes of a detection on a working image of
// `orgTextureSize`. `facesDatas` is emptied and gets one record per usable face among the
// first six; `faceMeshs` becomes one mesh per reported face, mesh k built from record k
// (the rest stay empty). Landmarks arrive normalised along the detection image's axes and
// are placed in canvas pixel space: ((x - 0.5) W, (y - 0.5) H).
//
// No face leaves `faceMeshs` as it was. A face whose 212 floats are not all in `points`,
// or whose landmarks or extended points are not finite (a degenerate detection), gets no
// record and is logged; the faces after it move up, so record k and mesh k still belong
// together.
void DetectedFaceData(const NativeFacesData& datas, vesk::Vector2Int orgTextureSize,
                      std::vector<VeskFaceFeature>& facesDatas, std::vector<FaceMeshData>& faceMeshs);

// Step 3 of the build: the lower inner lip pulled 12 % towards the upper one.
void PullInnerLips(std::vector<vesk::Vector2>& landmarks);

}  // namespace VeskEditEngine
