#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/session.h"

namespace vesk::host {

// The photo on the left and the result on the right, the result scaled to the photo's
// height. Both 8-bit BGR.
cv::Mat SideBySide(const cv::Mat& before, const cv::Mat& after);

// A copy of the photo with each face's landmarks drawn as dots (the contour, brows, eyes,
// nose and lips each in their own colour). `faces` hold the host's normalised points.
cv::Mat DrawLandmarks(const cv::Mat& bgr, const std::vector<HostFace>& faces);

// Encodes a picture as PNG or JPEG by the extension of `path` (JPEG at quality 95). Empty
// when it cannot.
std::vector<unsigned char> EncodeForPath(const std::string& path, const cv::Mat& picture);

// Whether `path` names a PNG, whatever the case of its extension.
bool IsPngPath(const std::string& path);

}  // namespace vesk::host
