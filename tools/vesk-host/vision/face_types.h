#pragma once

#include <array>

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// The engine's landmark model: 106 points per face.
constexpr int kLandmarkCount = 106;
// dlib's 68-point model, the detector we actually run.
constexpr int kDetectorPointCount = 68;

using Landmarks106 = std::array<cv::Point2f, kLandmarkCount>;
using Landmarks68 = std::array<cv::Point2f, kDetectorPointCount>;

// Head pose in radians, in the picture's frame with y up and z towards the viewer:
//   yaw   > 0  the face turns towards the picture's right (the nose moves right),
//   pitch > 0  the face tilts up (the nose moves up),
//   roll  > 0  the head leans counter-clockwise as seen in the picture.
struct HeadPose {
  float yaw = 0;
  float pitch = 0;
  float roll = 0;
};

// One face in picture pixels, top row first (OpenCV's convention): x right, y down,
// pixel centres on integer coordinates.
struct FaceLandmarks {
  cv::Rect2f box;           // the detector's face rectangle
  Landmarks106 points;      // the engine's landmark order
  HeadPose pose;
};

// One face as the host hands it to the engine: 106 (x, y) pairs normalised to 0..1 along
// the picture's texture axes, (0, 0) at the bottom-left and y up.
struct HostFace {
  float yaw = 0;
  float pitch = 0;
  float roll = 0;
  int faceID = 0;
  std::array<float, 2 * kLandmarkCount> points{};
};

}  // namespace vesk::host::vision
