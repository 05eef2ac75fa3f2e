#pragma once

#include <string>
#include <vector>

#include "vision/face_types.h"

namespace vesk::host::vision {

// The faces file the host keeps between detection and a session:
//   {"faces":[{"yaw":..,"pitch":..,"roll":..,"faceID":1,"points":[212 numbers]}, ...]}
// Angles in radians, points as HostFace holds them (normalised, y up).
std::string FacesToJson(const std::vector<HostFace>& faces);

// Parses a faces file. False with `error` set (and `faces` empty) on malformed text, a
// missing field, a point list of the wrong length or a non-finite number.
bool FacesFromJson(const std::string& text, std::vector<HostFace>& faces, std::string& error);

}  // namespace vesk::host::vision
