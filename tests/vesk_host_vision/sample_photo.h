#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision::test {

// The public-domain astronaut portrait, fetched once by scripts/fetch_sample.sh into the
// source tree's out/ folder. Empty string when it cannot be had (no network, no apt).
const std::string& SamplePortraitPath();

// The portrait as BGR, empty when unavailable.
const cv::Mat& SamplePortrait();

// The portrait's faces as DetectFaceLandmarks gives them, detected once per process.
const std::vector<FaceLandmarks>& SamplePortraitFaces();

// Folder for images written for review.
std::string TestOutputDir();

}  // namespace vesk::host::vision::test

// Skips the current test when the portrait is unavailable.
#define VESK_REQUIRE_PORTRAIT()                                                          \
  do {                                                                                   \
    if (::vesk::host::vision::test::SamplePortrait().empty())                                    \
      GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";         \
  } while (0)
