#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/session.h"

namespace vesk::host {

// A face's 106 landmarks in the photo's pixels, top row first.
std::vector<cv::Point2f> FacePixels(const HostFace& face, cv::Size photo);

// The angle of the line from the left to the right pupil, in degrees; positive turns
// clockwise on screen (the right eye lower).
double EyeLineDegrees(const std::vector<cv::Point2f>& points);

// Why a face cannot be a face to edit, or empty when it can: its landmarks must keep a
// face's order (brows over eyes over nose over mouth over chin, the contour around them)
// and proportions, stand within the photo, and its eyes must be far enough apart for the
// landmarks to mean anything.
std::string ImplausibleFace(const std::vector<cv::Point2f>& points, cv::Size photo);

// The smallest distance between the pupils that a face to edit may have, in pixels.
constexpr double kMinEyeDistance = 16;

// The face the job edits among those the host found (largest first).
struct FaceChoice {
  HostFace face;
  int number = 0;  // 1-based among the plausible faces
  int plausible = 0;
  std::vector<std::string> refused;  // one reason per face left out as implausible
};

// Picks face `wanted` (1-based; 0 the largest) among the plausible ones. False with
// `error` set when there is none, or fewer than `wanted`.
bool ChooseFace(const std::vector<HostFace>& found, cv::Size photo, int wanted, FaceChoice& choice,
                std::string& error);

}  // namespace vesk::host
