#pragma once

#include <string>

#include "generator/face_frame.h"

namespace reshaping {

// The reshaping point table text ("face_type_normal", "nose_type_normal", "common"); the
// rows and their meaning are listed in tools/reshaping/README.md.
std::string MakePointTable(const ReshapingFace& face);

}  // namespace reshaping
