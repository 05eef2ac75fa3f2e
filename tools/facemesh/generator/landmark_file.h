#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/math/vector.h"

namespace facemesh {

using vesk::Vector2;
using Landmarks = std::array<Vector2, 106>;

// A face as the host reports it: 106 landmarks normalised to 0..1 along the picture's
// texture axes ((0, 0) bottom left, y up), the head pose and the picture's size.
struct HostFaceFile {
  int width = 0, height = 0;
  float yaw = 0, pitch = 0, roll = 0;
  Landmarks points{};
};

// Text form, '#' starts a comment line:
//   size W H
//   pose YAW PITCH ROLL
//   I X Y        (106 lines, I = 0..105)
std::optional<HostFaceFile> ReadHostFaceFile(const std::filesystem::path& path, std::string& error);

// 106 lines "I X Y" after the comment lines of `header` (each line gets "# ").
bool WriteLandmarkFile(const std::filesystem::path& path, const std::string& header, const Landmarks& points);

}  // namespace facemesh
