// With shape_model_reader.cpp, the only files that include dlib: its headers are slow to compile.
#include "vision/face_detector.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

#include "vision/shape_model_reader.h"

namespace vesk::host::vision {
namespace {

// The detector scans a copy whose longer side is at most this; large photos gain nothing
// from more pixels and the scan time grows with the area.
constexpr int kScanLongSide = 1024;
// dlib's detector window is 80 x 80 pixels. On a small copy (the engine's half-size
// detection picture) faces can be smaller than that, so such copies are scanned again at
// twice the size when the first scan finds nothing.
constexpr int kUpsampleBelowLongSide = 800;

// Below this confidence a detection is not a face: dlib also answers, at 0.02-0.04, for
// the astronaut's round mission patch (as large as her face in her photo), where faces
// of the test photos, small, rolled or edited, score 0.7 and more.
constexpr double kMinConfidence = 0.3;

// dlib reports whole pixels. The predictor therefore reads a crop around the face,
// resampled so that the face box is kFaceSide pixels wide, which gives every picture size
// the same (sub-pixel) precision and keeps the cost independent of the photo's size.
constexpr float kFaceSide = 320.0f;

bool PredictShape(const dlib::shape_predictor& predictor, const cv::Mat& grey, const cv::Rect2f& box,
                  Landmarks68& points) {
  const float margin = 0.5f * std::max(box.width, box.height);
  const cv::Rect crop = cv::Rect(cv::Point(static_cast<int>(std::floor(box.x - margin)),
                                           static_cast<int>(std::floor(box.y - margin))),
                                 cv::Point(static_cast<int>(std::ceil(box.br().x + margin)),
                                           static_cast<int>(std::ceil(box.br().y + margin)))) &
                        cv::Rect(0, 0, grey.cols, grey.rows);
  if (crop.width < 2 || crop.height < 2 || box.width <= 0) return false;
  const double k = kFaceSide / box.width;
  cv::Mat patch;
  cv::resize(grey(crop), patch, cv::Size(), k, k, k < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const auto at = [&](float v, int origin) { return std::lround((v - origin) * k); };
  const dlib::rectangle inPatch(at(box.x, crop.x), at(box.y, crop.y), at(box.br().x, crop.x) - 1,
                                at(box.br().y, crop.y) - 1);
  const dlib::full_object_detection shape = predictor(dlib::cv_image<unsigned char>(patch), inPatch);
  if (shape.num_parts() != kDetectorPointCount) return false;
  for (int i = 0; i < kDetectorPointCount; ++i) {
    points[i] = cv::Point2f(static_cast<float>(shape.part(i).x() / k + crop.x),
                            static_cast<float>(shape.part(i).y() / k + crop.y));
  }
  return true;
}

}  // namespace

struct FaceDetector::Models {
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;
};

FaceDetector::FaceDetector() = default;
FaceDetector::~FaceDetector() = default;

FaceDetector& FaceDetector::Shared() {
  static FaceDetector shared;
  return shared;
}

bool FaceDetector::Load(std::string& error) {
  if (!loadTried_) {
    loadTried_ = true;
    try {
      // Both models take a few hundred milliseconds to unpack (the detector from its
      // embedded text, the predictor from 100 MB); they are unpacked side by side.
      auto predictor = std::async(std::launch::async, [] {
        dlib::shape_predictor p;
        std::string ignored;
        if (!ReadShapePredictor(VESK_DLIB_SHAPE_MODEL, p, ignored)) dlib::deserialize(VESK_DLIB_SHAPE_MODEL) >> p;
        return p;
      });
      auto models = std::make_unique<Models>();
      models->predictor = predictor.get();
      models_ = std::move(models);
    } catch (const std::exception& e) {
      loadError_ = std::string("cannot load the face landmark model " VESK_DLIB_SHAPE_MODEL ": ") +
                   e.what();
    }
  }
  if (!models_) error = loadError_;
  return models_ != nullptr;
}

bool FaceDetector::Detect(const cv::Mat& grey, int maxFaces, std::vector<DetectorFace>& faces,
                          std::string& error) {
  faces.clear();
  if (grey.empty() || grey.type() != CV_8UC1) {
    error = "face detection needs an 8-bit grey picture";
    return false;
  }
  std::lock_guard lock(mutex_);
  if (!Load(error)) return false;

  try {
    const int longSide = std::max(grey.cols, grey.rows);
    double scale = std::min(1.0, static_cast<double>(kScanLongSide) / longSide);
    cv::Mat scan = grey;
    if (scale < 1.0) cv::resize(grey, scan, cv::Size(), scale, scale, cv::INTER_AREA);
    const auto scanFaces = [&] {
      std::vector<dlib::rect_detection> detections;
      models_->detector(dlib::cv_image<unsigned char>(scan), detections);
      std::vector<dlib::rectangle> faces;
      for (const dlib::rect_detection& d : detections) {
        if (d.detection_confidence >= kMinConfidence) faces.push_back(d.rect);
      }
      return faces;
    };
    std::vector<dlib::rectangle> found = scanFaces();
    if (found.empty() && longSide * scale < kUpsampleBelowLongSide) {
      scale *= 2.0;
      cv::resize(grey, scan, cv::Size(), scale, scale, cv::INTER_LINEAR);
      found = scanFaces();
    }
    std::stable_sort(found.begin(), found.end(), [](const dlib::rectangle& a, const dlib::rectangle& b) {
      return a.area() > b.area();
    });
    if (static_cast<int>(found.size()) > maxFaces) found.resize(std::max(0, maxFaces));

    for (const dlib::rectangle& r : found) {
      const cv::Rect2f box(static_cast<float>(r.left() / scale), static_cast<float>(r.top() / scale),
                           static_cast<float>(r.width() / scale),
                           static_cast<float>(r.height() / scale));
      DetectorFace face;
      if (!PredictShape(models_->predictor, grey, box, face.points)) continue;
      face.box = box;
      faces.push_back(face);
    }
  } catch (const std::exception& e) {
    faces.clear();
    error = std::string("face detection failed: ") + e.what();
    return false;
  }
  return true;
}

}  // namespace vesk::host::vision
