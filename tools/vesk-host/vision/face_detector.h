#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// A face as the detector sees it: its rectangle and dlib's 68 points, in the pixels of
// the picture it was given (top row first).
struct DetectorFace {
  cv::Rect2f box;
  Landmarks68 points;
};

// dlib's frontal face detector and 68-point shape predictor. The predictor model is big
// (about 100 MB), so it is loaded once, on first use, and shared. Detection is serialised
// by a lock: dlib's detector keeps scratch buffers.
class FaceDetector {
 public:
  static FaceDetector& Shared();

  // Faces in an 8-bit grey picture, largest first, at most `maxFaces`. False with `error`
  // set when the model cannot be loaded or the picture is not 8-bit grey.
  bool Detect(const cv::Mat& grey, int maxFaces, std::vector<DetectorFace>& faces,
              std::string& error);

  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;
  ~FaceDetector();

 private:
  FaceDetector();
  bool Load(std::string& error);

  struct Models;
  std::unique_ptr<Models> models_;
  std::string loadError_;
  bool loadTried_ = false;
  std::mutex mutex_;
};

}  // namespace vesk::host::vision
