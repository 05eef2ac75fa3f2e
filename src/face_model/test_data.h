#pragma once

#include <array>
#include <cstdint>

#include "host_bridge/native_faces_data.h"

namespace VeskEditEngine {

// The editor's sample pictures; each has a head-pose sample.
enum class PhotoName : int32_t { 模特图 = 0, 去油光 = 1, 证件照男 = 2, 证件照女 = 3, 女模特 = 4, ICON女 = 5 };

// Editor samples, taken from a real detection (tools/facemesh/README.md): two faces'
// landmarks in the host's form (424 floats), and one pose sample per PhotoName:
// yaw, pitch, roll and the face id.
extern const std::array<float, 424> kEditorLandmarkSample;
extern const std::array<std::array<float, 4>, 6> kEditorPoseSamples;

// What the desktop editor uses instead of the host's detector: one face (faceCount 1,
// temperature 0); face1 and face2 take the pose of `selectPhoto`'s sample (all zero for a
// value outside PhotoName), face3..face6 are zero; points are kEditorLandmarkSample.
NativeFacesData TestData(PhotoName selectPhoto = PhotoName::证件照男);

}  // namespace VeskEditEngine
