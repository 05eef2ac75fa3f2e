#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// Which segmenter makes the person mask. Auto takes the network and falls back to GrabCut
// when the network file is missing or broken; the other two insist on one.
enum class SegmenterChoice { kAuto, kNetwork, kGrabCut };

// "auto", "network" or "grabcut"; false for anything else.
bool ParseSegmenterChoice(const std::string& text, SegmenterChoice& choice);

struct PersonSegmentation {
  cv::Mat mask;           // 8-bit, the photo's size, 255 = person, soft outline
  std::string segmenter;  // "network" or "grabcut": the one that ran
  std::string fallback;   // why the network did not run, when auto fell back to GrabCut
};

// The person mask of an upright portrait with at least one detected face. False with
// `error` set when no segmenter can make it (no face, unusable picture, or the network
// insisted on and unavailable).
bool SegmentPerson(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, SegmenterChoice choice,
                   PersonSegmentation& result, std::string& error);

}  // namespace vesk::host::vision
