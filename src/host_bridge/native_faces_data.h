#pragma once

#include <cstdint>
#include <vector>

namespace VeskEditEngine {

// Pose and identifier of one detected face, as the host reports them.
struct NativeFaceDataItem {
  float yaw = 0;
  float pitch = 0;
  float roll = 0;  // radians
  int32_t faceID = 0;

  bool operator==(const NativeFaceDataItem&) const = default;
};

// The host's answer to a face detection request.
struct NativeFacesData {
  NativeFaceDataItem face1;
  NativeFaceDataItem face2;
  NativeFaceDataItem face3;
  NativeFaceDataItem face4;
  NativeFaceDataItem face5;
  NativeFaceDataItem face6;
  // Face k occupies the 212 floats from 212 * k: 106 (x, y) pairs, as the host sent them.
  std::vector<float> points;
  int32_t faceCount = 0;
  float temperature = 0;  // nothing reads it

  bool operator==(const NativeFacesData&) const = default;
};

}  // namespace VeskEditEngine
