#include "vision/person_crops.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "vision/person_network.h"

namespace vesk::host::vision {
namespace {

// Wider than this (longer side over shorter), a frame is not a selfie's.
constexpr double kSelfieAspect = 1.8;
// A face's window: this many face widths wide, its top this many above the face's, and
// down to the photo's bottom (a person stands on the frame's lower edge) but at most
// kWindowTallest times as tall as wide, since the network sees the window stretched square.
constexpr float kWindowFaces = 6.0f;
constexpr float kWindowAbove = 1.2f;
constexpr float kWindowTallest = 2.0f;

// The window around a face, kept inside the photo.
cv::Rect WindowAround(const FaceLandmarks& face, cv::Size photo) {
  const int width = std::min(static_cast<int>(kWindowFaces * face.box.width), photo.width);
  const int x = static_cast<int>(face.box.x + face.box.width * 0.5f) - width / 2;
  const int y = std::clamp(static_cast<int>(face.box.y - kWindowAbove * face.box.width), 0, photo.height - 1);
  const int height = std::min(photo.height - y, static_cast<int>(kWindowTallest * width));
  return {std::clamp(x, 0, photo.width - width), y, width, height};
}

}  // namespace

bool PersonProbabilityOverFaces(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, int side,
                                cv::Mat& probability, std::string& error) {
  probability.release();
  cv::Mat whole;
  if (!PersonProbability(bgr, whole, error)) return false;
  const double aspect = static_cast<double>(std::max(bgr.cols, bgr.rows)) / std::max(1, std::min(bgr.cols, bgr.rows));
  if (faces.size() < 2 && aspect <= kSelfieAspect) {
    probability = whole;
    return true;
  }
  const double scale = std::min(1.0, static_cast<double>(side) / std::max(bgr.cols, bgr.rows));
  const cv::Size size(std::max(1, static_cast<int>(bgr.cols * scale)), std::max(1, static_cast<int>(bgr.rows * scale)));
  cv::resize(whole, probability, size, 0, 0, cv::INTER_LINEAR);
  for (const FaceLandmarks& face : faces) {
    const cv::Rect window = WindowAround(face, bgr.size());
    if (window.width < 16) continue;
    cv::Mat seen;
    if (!PersonProbability(bgr(window), seen, error)) return false;
    const cv::Rect placed(static_cast<int>(window.x * scale), static_cast<int>(window.y * scale),
                          std::max(1, static_cast<int>(window.width * scale)),
                          std::max(1, static_cast<int>(window.height * scale)));
    const cv::Rect inside = placed & cv::Rect(0, 0, size.width, size.height);
    if (inside.empty()) continue;
    cv::resize(seen, seen, placed.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat target = probability(inside);
    cv::max(target, seen(inside - placed.tl()), target);
  }
  return true;
}

}  // namespace vesk::host::vision
