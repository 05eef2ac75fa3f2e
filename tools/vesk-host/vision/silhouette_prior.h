#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_frame.h"

namespace vesk::host::vision {

// The head-and-shoulders prior of a person mask, from each face's landmarks and pose
// (CV_32FC1 of `size`): 1 where they say person (the head with a hair margin, the neck and
// the top of the shoulders), 0 where they say background (above the hair, and beside the
// head down to the shoulder line), 0.5 where they say nothing. A second face's person wins
// over the first face's background.
//
// The shapes are laid out in the head's own upright frame and leant with its roll. A
// turned head (yaw) shows a face narrower than it is and off the skull's centre: the
// skull, the neck and the shoulders are centred behind the face, on the side it turns
// away from, and sized from the face's frontal width, so the back of the head keeps its
// hair and the shoulders their breadth.
cv::Mat LandmarkPrior(cv::Size size, const std::vector<FaceFrame>& frames);

}  // namespace vesk::host::vision
