#include "vision/head_pose.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

namespace vesk::host::vision {
namespace {

// OpenCV's camera frame has y down and z away from the viewer; the head frame has y up
// and z towards the viewer. A frontal head is this flip.
const cv::Matx33d kFlip(1, 0, 0, 0, -1, 0, 0, 0, -1);

constexpr float kOuterCornerDistanceMm = 90.0f;

// The rotation that turns the camera so that its axis runs through `position`, inverted:
// applied to camera coordinates it gives those of a camera looking straight at `position`.
cv::Matx33d TowardsLineOfSight(const cv::Mat& position) {
  const cv::Vec3d axis(0, 0, 1);
  cv::Vec3d sight(position.at<double>(0), position.at<double>(1), position.at<double>(2));
  sight /= cv::norm(sight);
  const cv::Vec3d turn = axis.cross(sight);
  const double sine = cv::norm(turn);
  if (sine < 1e-12) return cv::Matx33d::eye();
  const cv::Vec3d rvec = turn * (std::atan2(sine, axis.dot(sight)) / sine);
  cv::Matx33d toSight;
  cv::Rodrigues(rvec, toSight);
  return toSight.t();
}

}  // namespace

const std::vector<ModelPoint>& GenericFaceModel() {
  static const std::vector<ModelPoint> model = {
      {46, {0, 0, 0}},          // nose tip
      {43, {0, 40, -20}},       // top of the nose bridge, between the eyes
      {49, {0, -12, -12}},      // below the nose, centre
      {47, {-16, -8, -18}},     // nostrils
      {51, {16, -8, -18}},
      {52, {-45, 37, -32}},     // outer eye corners
      {61, {45, 37, -32}},
      {55, {-16, 36, -24}},     // inner eye corners
      {58, {16, 36, -24}},
  };
  return model;
}

cv::Matx33d HeadRotation(const HeadPose& pose) {
  const double cr = std::cos(pose.roll), sr = std::sin(pose.roll);
  const double cy = std::cos(pose.yaw), sy = std::sin(pose.yaw);
  const double cp = std::cos(-pose.pitch), sp = std::sin(-pose.pitch);
  const cv::Matx33d rz(cr, -sr, 0, sr, cr, 0, 0, 0, 1);
  const cv::Matx33d ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
  const cv::Matx33d rx(1, 0, 0, 0, cp, -sp, 0, sp, cp);
  return rz * ry * rx;
}

HeadPose PoseFromRotation(const cv::Matx33d& r) {
  HeadPose pose;
  pose.yaw = static_cast<float>(std::asin(std::clamp(-r(2, 0), -1.0, 1.0)));
  pose.pitch = static_cast<float>(-std::atan2(r(2, 1), r(2, 2)));
  pose.roll = static_cast<float>(std::atan2(r(1, 0), r(0, 0)));
  return pose;
}

cv::Matx33d AssumedCamera(cv::Size picture) {
  const double f = std::max(picture.width, picture.height);
  return {f, 0, picture.width * 0.5, 0, f, picture.height * 0.5, 0, 0, 1};
}

float RollFromEyeLine(const Landmarks106& points) {
  const cv::Point2f d = points[77] - points[74];
  return static_cast<float>(std::atan2(-d.y, d.x));  // pixel rows grow downwards
}

bool EstimateHeadPose(const Landmarks106& points, cv::Size picture, HeadPose& pose) {
  pose = HeadPose{};
  pose.roll = RollFromEyeLine(points);

  std::vector<cv::Point3f> object;
  std::vector<cv::Point2f> image;
  for (const ModelPoint& m : GenericFaceModel()) {
    object.push_back(m.position);
    image.push_back(points[m.landmark]);
  }
  const cv::Matx33d camera = AssumedCamera(picture);
  const double f = camera(0, 0);
  const float cornerPixels = static_cast<float>(cv::norm(points[61] - points[52]));
  if (!(cornerPixels > 1.0f) || picture.width <= 0 || picture.height <= 0) return false;

  // Start from a frontal head at the distance its eye corners suggest, in the direction
  // of its nose tip: the iterative fit then converges to the near-frontal solution.
  const double depth = f * kOuterCornerDistanceMm / cornerPixels;
  cv::Mat rvec;
  cv::Rodrigues(cv::Mat(kFlip), rvec);
  cv::Mat tvec = (cv::Mat_<double>(3, 1) << (points[46].x - camera(0, 2)) * depth / f,
                  (points[46].y - camera(1, 2)) * depth / f, depth);
  bool solved = false;
  try {
    solved = cv::solvePnP(object, image, cv::Mat(camera), cv::noArray(), rvec, tvec, true,
                          cv::SOLVEPNP_ITERATIVE);
  } catch (const cv::Exception&) {
    solved = false;
  }
  if (!solved || tvec.at<double>(2) <= 0) return false;

  cv::Mat rotation;
  cv::Rodrigues(rvec, rotation);
  // Measure the turn against the line of sight to the head, not the camera's axis: a face
  // near the top of a wide picture that looks into the lens is frontal, not pitched down.
  const HeadPose fitted = PoseFromRotation(kFlip * TowardsLineOfSight(tvec) * cv::Matx33d(rotation));
  if (!std::isfinite(fitted.yaw) || !std::isfinite(fitted.pitch)) return false;
  pose.yaw = fitted.yaw;
  pose.pitch = fitted.pitch;
  return true;
}

}  // namespace vesk::host::vision
