/*
 * Supplies the tests with the portrait, its detected faces and an output folder. Path, picture and
 * faces are function-local statics that build on one another, so the first request for faces
 * triggers fetch, decoding and detection, and later calls reuse the results. A failed step leaves
 * an empty value that the next passes on.
 */
#include "sample_photo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "vision/face_landmarks.h"

namespace vesk::host::vision::test {

const std::string& SamplePortraitPath() {
  static const std::string path = [] {
    const std::string dest = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
    if (!std::filesystem::exists(dest)) {
      const std::string command = std::string("\"") + VESK_SOURCE_DIR +
                                  "/scripts/fetch_sample.sh\" \"" + dest + "\" >/dev/null";
      // A failure is remembered as well: the script is not tried again in this process.
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return std::filesystem::exists(dest) ? dest : std::string();
  }();
  return path;
}

const cv::Mat& SamplePortrait() {
  static const cv::Mat picture =
      SamplePortraitPath().empty() ? cv::Mat() : cv::imread(SamplePortraitPath(), cv::IMREAD_COLOR);
  return picture;
}

const std::vector<FaceLandmarks>& SamplePortraitFaces() {
  static const std::vector<FaceLandmarks> faces = [] {
    std::vector<FaceLandmarks> found;
    std::string error;
    if (!SamplePortrait().empty()) {
      // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a lambda that
      // returns a value.
      EXPECT_TRUE(DetectFaceLandmarks(SamplePortrait(), found, error)) << error;
    }
    return found;
  }();
  return faces;
}

std::string TestOutputDir() {
  const char* env = std::getenv("VESK_TEST_OUTPUT");
  const std::string dir = env ? env : std::string(VESK_BINARY_DIR) + "/test-output";
  std::error_code ec;
  std::filesystem::create_directories(dir + "/vesk_host_vision", ec);
  return dir + "/vesk_host_vision";
}

}  // namespace vesk::host::vision::test
