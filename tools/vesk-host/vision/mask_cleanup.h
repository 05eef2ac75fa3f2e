#pragma once

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// Clean-ups of a binary person mask (8-bit, 0 or 255) and the cut both segmenters use.

// The regions of `person` (8-connected) that touch a pixel of `seeds`; everything else,
// a blob the person is not joined to, becomes background.
cv::Mat KeepSeededRegions(const cv::Mat& person, const cv::Mat& seeds);

// Fills the background regions (4-connected) that do not reach the picture's border and
// are smaller than `maxShare` of the person's area: holes the person encloses.
void FillEnclosedHoles(cv::Mat& person, double maxShare);

// OpenCV's GrabCut, started from `trimap` (GC_* labels, updated in place), with its colour
// models' k-means seeded afresh each time: the same photo always gives the same mask,
// whatever ran in the process before.
void SeededGrabCut(const cv::Mat& bgr, cv::Mat& trimap, int iterations);

}  // namespace vesk::host::vision
