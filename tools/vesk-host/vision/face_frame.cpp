/*
 * Measures a face from its contour and brow points in the scaled picture's pixels, and copies roll
 * and yaw from a pose that must already be estimated.
 */
#include "vision/face_frame.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vesk::host::vision {

FaceFrame MeasureFace(const FaceLandmarks& face, float scale) {
  std::vector<cv::Point2f> outline;
  for (int i = 0; i <= 32; ++i) outline.push_back(face.points[i] * scale);
  for (int i = 42; i >= 33; --i) outline.push_back(face.points[i] * scale);
  const cv::Rect2f box = cv::boundingRect(outline);
  FaceFrame f;
  f.centreX = box.x + box.width * 0.5f;
  f.width = std::max(box.width, 1.0f);
  f.browY = box.y;
  f.chinY = face.points[16].y * scale;
  f.height = std::max(f.chinY - f.browY, 1.0f);
  // Brows at 100 and chin at 200 give a height of 100 and a head top at 10; it can go negative
  // near the picture's top edge.
  f.headTop = f.browY - 0.9f * f.height;
  f.roll = face.pose.roll;
  f.yaw = face.pose.yaw;

  std::vector<cv::Point2f> hull;
  cv::convexHull(outline, hull);
  cv::Point2f centroid(0, 0);
  for (const auto& p : hull) centroid += p;
  centroid *= 1.0f / static_cast<float>(hull.size());
  // Pulls each hull corner 15% towards the corners' mean: one 100 pixels away lands 85 away.
  for (const auto& p : hull) f.core.push_back(centroid + (p - centroid) * 0.85f);
  return f;
}

cv::Point At(float x, float y) { return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; }

}  // namespace vesk::host::vision
