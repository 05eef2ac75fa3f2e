#pragma once

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/session.h"

namespace vesk::host::fixture {

// A face of the 106-point layout, drawn from simple shapes: eyes `eyes` pixels apart with
// their middle at `centre` (photo pixels, top row first), turned by `degrees` (clockwise
// on screen). Proportions of a real face: chin 1.6 eye distances below the eyes, mouth
// closed, eyes open.
inline std::vector<cv::Point2f> FaceLandmarks(cv::Point2f centre, float eyes, float degrees = 0) {
  std::vector<cv::Point2f> p(106);
  const auto set = [&](int i, float x, float y) { p[static_cast<size_t>(i)] = {x, y}; };
  for (int i = 0; i <= 32; ++i) {
    const float t = static_cast<float>(i) / 32.0f;
    set(i, -std::cos(static_cast<float>(CV_PI) * t), -0.1f + 1.7f * std::sin(static_cast<float>(CV_PI) * t));
  }
  for (int i = 0; i < 5; ++i) {
    set(33 + i, -0.9f + 0.175f * i, -0.35f);
    set(42 - i, 0.9f - 0.175f * i, -0.35f);
  }
  for (int i = 0; i < 4; ++i) {
    set(64 + i, -0.85f + 0.2f * i, -0.28f);
    set(71 - i, 0.85f - 0.2f * i, -0.28f);
  }
  for (int i = 0; i < 4; ++i) set(43 + i, 0, 0.05f + 0.2f * i);
  for (int i = 0; i < 5; ++i) set(47 + i, -0.25f + 0.125f * i, 0.7f);
  for (const float side : {-1.0f, 1.0f}) {
    const int corner = side < 0 ? 52 : 58;  // the left eye runs outer to inner, the right inner to outer
    const float ends[2] = {side < 0 ? -0.75f : 0.25f, side < 0 ? -0.25f : 0.75f};
    set(corner, ends[0], 0);
    set(corner + 1, ends[0] + 0.15f, -0.08f);
    set(corner + 2, ends[1] - 0.15f, -0.08f);
    set(corner + 3, ends[1], 0);
    set(corner + 4, ends[1] - 0.15f, 0.08f);
    set(corner + 5, ends[0] + 0.15f, 0.08f);
    const int lid = side < 0 ? 72 : 75;
    set(lid, 0.5f * side, -0.1f);
    set(lid + 1, 0.5f * side, 0.1f);
    set(lid + 2, 0.5f * side, 0);
  }
  set(78, -0.15f, 0.1f), set(79, 0.15f, 0.1f), set(80, -0.2f, 0.4f), set(81, 0.2f, 0.4f);
  set(82, -0.22f, 0.6f), set(83, 0.22f, 0.6f);
  set(84, -0.4f, 1.05f), set(90, 0.4f, 1.05f), set(96, -0.3f, 1.05f), set(100, 0.3f, 1.05f);
  for (int i = 0; i < 5; ++i) set(85 + i, -0.3f + 0.15f * i, 0.95f), set(95 - i, -0.3f + 0.15f * i, 1.15f);
  for (int i = 0; i < 3; ++i) set(97 + i, -0.15f + 0.15f * i, 1.03f), set(103 - i, -0.15f + 0.15f * i, 1.07f);
  p[104] = p[74];
  p[105] = p[77];
  const float c = std::cos(degrees * static_cast<float>(CV_PI) / 180), s = std::sin(degrees * static_cast<float>(CV_PI) / 180);
  for (cv::Point2f& q : p) q = centre + cv::Point2f(c * q.x - s * q.y, s * q.x + c * q.y) * eyes;
  return p;
}

// The host's record of such a face on a photo of `size`: normalised, y up.
inline HostFace ToHostFace(const std::vector<cv::Point2f>& points, cv::Size size) {
  HostFace face;
  face.faceID = 1;
  for (const cv::Point2f& q : points) {
    face.points.push_back(q.x / static_cast<float>(size.width));
    face.points.push_back(1.0f - q.y / static_cast<float>(size.height));
  }
  return face;
}

// A person mask for FaceLandmarks(centre, eyes, degrees): a head whose crown is 1.5 eye
// distances above the eyes, a neck and shoulders 3.5 eye distances wide down to the bottom.
inline cv::Mat PersonMask(cv::Size size, cv::Point2f centre, float eyes, float degrees = 0) {
  cv::Mat mask(size, CV_8U, cv::Scalar(0));
  const float c = std::cos(degrees * static_cast<float>(CV_PI) / 180), s = std::sin(degrees * static_cast<float>(CV_PI) / 180);
  const auto at = [&](float x, float y) { return centre + cv::Point2f(c * x - s * y, s * x + c * y) * eyes; };
  cv::ellipse(mask, cv::RotatedRect(at(0, 0.05f), cv::Size2f(2.2f * eyes, 3.1f * eyes), degrees), cv::Scalar(255),
              cv::FILLED);
  const std::vector<cv::Point2f> body = {at(-0.5f, 1.4f), at(0.5f, 1.4f), at(0.5f, 2.0f), at(1.75f, 2.4f),
                                         at(1.75f, 40), at(-1.75f, 40), at(-1.75f, 2.4f), at(-0.5f, 2.0f)};
  std::vector<cv::Point> polygon;
  for (const cv::Point2f& q : body) polygon.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255));
  return mask;
}

}  // namespace vesk::host::fixture
