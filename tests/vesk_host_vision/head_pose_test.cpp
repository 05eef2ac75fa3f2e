#include "vision/head_pose.h"

#include <cmath>

#include <gtest/gtest.h>

#include "sample_photo.h"
#include "synthetic_face.h"
#include "vision/landmark_mapping.h"

namespace vesk::host::vision {
namespace {

constexpr double kDeg = 3.14159265358979 / 180.0;

// The generic face with rotation `rotation` (head frame -> camera frame) at `offset` (mm,
// camera frame), photographed with the assumed camera: the model's landmarks plus the
// pupils (midway between the eye corners).
Landmarks106 Photograph(const cv::Matx33d& rotation, const cv::Vec3d& offset, cv::Size size) {
  const cv::Matx33d camera = AssumedCamera(size);
  auto project = [&](cv::Point3f x) {
    const cv::Vec3d c = rotation * cv::Vec3d(x.x, x.y, x.z) + offset;
    return cv::Point2f(static_cast<float>(camera(0, 0) * c[0] / c[2] + camera(0, 2)),
                       static_cast<float>(camera(1, 1) * c[1] / c[2] + camera(1, 2)));
  };
  Landmarks106 L{};
  cv::Point3f corners[4];
  for (const ModelPoint& m : GenericFaceModel()) {
    L[m.landmark] = project(m.position);
    if (m.landmark == 52) corners[0] = m.position;
    if (m.landmark == 55) corners[1] = m.position;
    if (m.landmark == 58) corners[2] = m.position;
    if (m.landmark == 61) corners[3] = m.position;
  }
  L[74] = project((corners[0] + corners[1]) * 0.5f);
  L[77] = project((corners[2] + corners[3]) * 0.5f);
  return L;
}

// The head turned by `pose`, 60 cm in front of the camera, in the middle of the picture.
Landmarks106 Photograph(const HeadPose& pose, cv::Size size) {
  const cv::Matx33d flip(1, 0, 0, 0, -1, 0, 0, 0, -1);  // head frame (y up) -> camera (y down)
  return Photograph(flip * HeadRotation(pose), {0, 0, 600}, size);
}

TEST(HeadPose, RotationAndItsAnglesRoundTrip) {
  for (const HeadPose pose : {HeadPose{0.3f, -0.2f, 0.5f}, HeadPose{-0.7f, 0.4f, -1.2f}}) {
    const HeadPose back = PoseFromRotation(HeadRotation(pose));
    EXPECT_NEAR(back.yaw, pose.yaw, 1e-5);
    EXPECT_NEAR(back.pitch, pose.pitch, 1e-5);
    EXPECT_NEAR(back.roll, pose.roll, 1e-5);
  }
}

// The signs mean what the face record says, seen in the picture: positive yaw moves the
// nose towards the picture's right, positive pitch moves it up, positive roll raises the
// picture-right eye.
TEST(HeadPose, AnglesHaveThePictureMeaning) {
  const cv::Size size(640, 480);
  const auto noseFromEyes = [&](const HeadPose& pose) {
    const Landmarks106 L = Photograph(pose, size);
    return L[46] - (L[52] + L[61]) * 0.5f;
  };
  const cv::Point2f frontal = noseFromEyes({});
  EXPECT_GT(noseFromEyes({0.3f, 0, 0}).x, frontal.x + 5);
  EXPECT_LT(noseFromEyes({0, 0.3f, 0}).y, frontal.y - 5);  // rows grow downwards
  const Landmarks106 leaning = Photograph({0, 0, 0.3f}, size);
  EXPECT_LT(leaning[77].y, leaning[74].y);
}

TEST(HeadPose, RecoversTheTurnOfAPhotographedModel) {
  struct Case {
    double yaw, pitch, roll;  // degrees
  };
  const Case cases[] = {{0, 0, 0},   {20, 0, 0},   {-30, 0, 0},   {0, 15, 0},
                        {0, -20, 0}, {15, -10, 8}, {-12, 12, -25}, {25, 18, 15}};
  for (cv::Size size : {cv::Size(640, 480), cv::Size(300, 400)}) {
    for (const Case& c : cases) {
      const HeadPose truth{static_cast<float>(c.yaw * kDeg), static_cast<float>(c.pitch * kDeg),
                           static_cast<float>(c.roll * kDeg)};
      HeadPose found;
      ASSERT_TRUE(EstimateHeadPose(Photograph(truth, size), size, found));
      SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll "
                                      << c.roll << " in " << size);
      EXPECT_NEAR(found.yaw, truth.yaw, 1.0 * kDeg);
      EXPECT_NEAR(found.pitch, truth.pitch, 1.0 * kDeg);
      // The eye line is a slightly different measure of the lean; perspective bends it.
      EXPECT_NEAR(found.roll, truth.roll, 3.0 * kDeg);
    }
  }
}

// A head off to the side of a wide picture that looks straight into the lens is seen at
// an angle, but it faces the camera: yaw and pitch are zero.
TEST(HeadPose, AFaceLookingIntoTheLensIsFrontalAnywhereInThePicture) {
  const cv::Size size(640, 480);
  for (const cv::Vec3d& offset : {cv::Vec3d(200, -150, 600), cv::Vec3d(-250, 120, 700)}) {
    const cv::Vec3d forward = -offset / cv::norm(offset);  // the head's +z, towards the camera
    cv::Vec3d up(0, -1, 0);
    up = up - forward * up.dot(forward);
    up /= cv::norm(up);
    const cv::Vec3d right = up.cross(forward);
    const cv::Matx33d rotation(right[0], up[0], forward[0], right[1], up[1], forward[1],
                               right[2], up[2], forward[2]);
    HeadPose pose;
    ASSERT_TRUE(EstimateHeadPose(Photograph(rotation, offset, size), size, pose));
    EXPECT_NEAR(pose.yaw, 0.0, 1.0 * kDeg) << offset;
    EXPECT_NEAR(pose.pitch, 0.0, 1.0 * kDeg) << offset;
  }
}

// Turning a whole landmark set in the picture changes the roll by exactly that angle.
TEST(HeadPose, RollFollowsTheEyeLine) {
  const Landmarks106 upright = MapLandmarks68To106(test::SyntheticFace68({320, 240}, 90));
  EXPECT_NEAR(RollFromEyeLine(upright), 0.0, 1e-6);
  for (double degrees : {-60.0, -15.0, 5.0, 30.0, 89.0}) {
    const double a = degrees * kDeg;
    Landmarks106 turned;
    for (int i = 0; i < kLandmarkCount; ++i) {
      // Counter-clockwise as seen, with rows growing downwards.
      const cv::Point2f d = upright[i] - cv::Point2f(320, 240);
      turned[i] = cv::Point2f(static_cast<float>(320 + d.x * std::cos(a) + d.y * std::sin(a)),
                              static_cast<float>(240 - d.x * std::sin(a) + d.y * std::cos(a)));
    }
    EXPECT_NEAR(RollFromEyeLine(turned), a, 1e-4) << degrees;
    HeadPose pose;
    EstimateHeadPose(turned, {640, 480}, pose);
    EXPECT_NEAR(pose.roll, a, 1e-4) << degrees;
  }
}

TEST(HeadPose, FailsSoftlyOnDegeneratePoints) {
  Landmarks106 collapsed{};
  HeadPose pose{1, 1, 1};
  EXPECT_FALSE(EstimateHeadPose(collapsed, {640, 480}, pose));
  EXPECT_EQ(pose.yaw, 0.0f);
  EXPECT_EQ(pose.pitch, 0.0f);
  EXPECT_TRUE(std::isfinite(pose.roll));
}

TEST(HeadPose, TheFrontalPortraitIsNearlyStraight) {
  VESK_REQUIRE_PORTRAIT();
  ASSERT_EQ(test::SamplePortraitFaces().size(), 1u);
  const HeadPose pose = test::SamplePortraitFaces()[0].pose;
  EXPECT_LT(std::abs(pose.yaw), 20 * kDeg);
  EXPECT_LT(std::abs(pose.pitch), 20 * kDeg);
  EXPECT_LT(std::abs(pose.roll), 10 * kDeg);
}

}  // namespace
}  // namespace vesk::host::vision
