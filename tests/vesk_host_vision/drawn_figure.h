#pragma once

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision::test {

// A drawn head-and-shoulders figure on a textured backdrop, its true mask, and the face
// landmarks placed on its head as a detector would.
struct Figure {
  cv::Mat picture;
  cv::Mat truth;
  FaceLandmarks face;
};

// The figure in a picture of `size`, drawn `scale` times its 400 x 480 layout.
Figure DrawFigure(cv::Size size, float scale);

}  // namespace vesk::host::vision::test
