#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// A face's measures in a picture `scale` times the landmarks' own, all from its landmarks;
// the person masks build their head-and-shoulders priors on them.
struct FaceFrame {
  float centreX = 0;
  float width = 0;   // across the contour and brows
  float height = 0;  // brows to chin
  float browY = 0;
  float chinY = 0;
  float headTop = 0;  // a guess: hair is taken as reaching about a face height above the brows
  float roll = 0;     // the head's lean, radians, counter-clockwise in the picture
  float yaw = 0;      // the head's turn, radians, > 0 when the nose turns to the picture's right
  std::vector<cv::Point> core;  // the inner face, surely skin
};

FaceFrame MeasureFace(const FaceLandmarks& face, float scale);

// Rounds a position to the nearest pixel.
cv::Point At(float x, float y);

}  // namespace vesk::host::vision
