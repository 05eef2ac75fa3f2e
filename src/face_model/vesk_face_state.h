#pragma once

namespace VeskEditEngine {

// Head pose and a few per-face estimates. A detection fills the first three.
class VeskFaceState {
 public:
  float headPitch = 0;
  float headYaw = 0;
  float headRoll = 0;  // radians
  float toScreenDistance = 0;
  float femaleRate = 0;
  float maleRate = 0;
  float age = 0;

  bool operator==(const VeskFaceState&) const = default;
};

}  // namespace VeskEditEngine
