#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// The person network's probability over a photo with several people or a wide frame.
//
// The network sees its input stretched to a square and is at its best on one person near
// the middle, as in a selfie. A photo of two people side by side gives each of them half
// the network's width, off centre, and the network loses one of them. So besides the whole
// photo, the network also looks at a square window around each face (about a selfie's
// framing: the head near the top, the shoulders in view), and each pixel keeps the most
// any of these views says. One face in a frame no wider than a phone's is left to the
// whole photo alone.
//
// `probability` is CV_32FC1 with the photo's aspect, at most `side` pixels long. False
// with `error` set when the network cannot run.
bool PersonProbabilityOverFaces(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, int side,
                                cv::Mat& probability, std::string& error);

}  // namespace vesk::host::vision
