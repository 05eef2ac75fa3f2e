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

// How the host's PNGs are compressed: zlib's run-length matching, which on filtered rows
// of a photo gives files as small as its default matching, or smaller, in a fraction of
// the time (at 2048 x 2048: 170 ms against 635 ms). For cv::imwrite and cv::imencode.
const std::vector<int>& PngParameters();

// Encodes a picture as PNG or JPEG by the extension of `path` (JPEG at quality 95). Empty
// when it cannot.
std::vector<unsigned char> EncodeForPath(const std::string& path, const cv::Mat& picture);

// Whether `path` names a PNG, whatever the case of its extension.
bool IsPngPath(const std::string& path);

}  // namespace vesk::host
