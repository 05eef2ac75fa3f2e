#pragma once

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/job_timings.h"
#include "runner/session.h"

namespace vesk::host {

// What the host finds in a photo before the engine sees it.
struct PhotoAnalysis {
  std::vector<HostFace> faces;  // largest first, at most three; none is a valid answer
  cv::Mat mask;                 // 8-bit person mask of the photo's size; empty with no face
  std::string segmenter;        // who made the mask ("network", "grabcut"); empty with none
  std::string fallback;         // why the network did not run, when GrabCut stood in for it
  std::string landmarks;        // who found the faces ("network", or "dlib" and why)
  std::vector<TimedStep> steps; // how long finding each took
  // Set by the caller: the analyzer calls it with the faces as soon as it knows them, before
  // it looks for the person, so that whoever waits for the faces alone can go on.
  std::function<void(const std::vector<HostFace>& faces)> facesFound;
};

// Analyses an upright 8-bit BGR photo. False with `error` set only when the detector or
// the segmentation cannot run.
using PhotoAnalyzer = std::function<bool(const cv::Mat& bgr, PhotoAnalysis& analysis, std::string& error)>;

// The host's own face detector and person segmentation (`segmenter` and `landmarks` as
// the idphoto options take them: auto, network or grabcut; dlib or network); empty when
// this build has none or a choice is unknown.
PhotoAnalyzer MakeVisionAnalyzer(const std::string& segmenter = "auto", const std::string& landmarks = "network");

}  // namespace vesk::host
