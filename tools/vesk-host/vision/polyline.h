#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// `count` (at least 2) points spread evenly by arc length along the polyline, ends included.
std::vector<cv::Point2f> ResampleByArcLength(const std::vector<cv::Point2f>& line, int count);

}  // namespace vesk::host::vision
