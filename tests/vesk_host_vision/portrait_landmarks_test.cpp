// Landmarks of a real photo: the public-domain astronaut portrait (one frontal face).
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "composites.h"
#include "sample_photo.h"
#include "synthetic_face.h"
#include "vision/face_landmarks.h"

namespace vesk::host::vision {
namespace {

const FaceLandmarks& TheFace() { return test::SamplePortraitFaces().front(); }

class PortraitLandmarks : public testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PORTRAIT();
    ASSERT_EQ(test::SamplePortraitFaces().size(), 1u) << "the portrait has one face";
  }
};

TEST_F(PortraitLandmarks, EveryPointLiesInTheFaceBox) {
  const FaceLandmarks& face = TheFace();
  const cv::Size size = test::SamplePortrait().size();
  EXPECT_GT(face.box.width, 0.15f * size.width);
  // dlib's box runs from the brows to the chin; the contour ends and brows may poke out a bit.
  const float grow = 0.15f * face.box.width;
  const cv::Rect2f box(face.box.x - grow, face.box.y - grow, face.box.width + 2 * grow,
                       face.box.height + 2 * grow);
  for (int i = 0; i < kLandmarkCount; ++i) EXPECT_TRUE(box.contains(face.points[i])) << i;
  // The astronaut's face is left of the picture's middle, in its upper half.
  const cv::Point2f centre = (face.box.tl() + face.box.br()) * 0.5f;
  EXPECT_GT(centre.x, 0.3f * size.width);
  EXPECT_LT(centre.x, 0.55f * size.width);
  EXPECT_LT(centre.y, 0.4f * size.height);
}

TEST_F(PortraitLandmarks, ContourRunsFromThePictureLeftAroundTheChin) {
  const Landmarks106& L = TheFace().points;
  const cv::Point2f centre = L[43];  // top of the nose bridge
  double previous = -1;
  for (int i = 0; i <= 32; ++i) {
    // Angle seen from the bridge, 0 pointing picture-left, growing through the chin.
    const cv::Point2f d = L[i] - centre;
    const double angle = std::atan2(d.y, -d.x);
    EXPECT_GT(angle, previous) << "contour point " << i;
    previous = angle;
  }
  EXPECT_LT(L[0].x, L[16].x);
  EXPECT_LT(L[16].x, L[32].x);
  for (int i = 0; i <= 32; ++i) EXPECT_LE(L[i].y, L[16].y + 3.0f) << "chin is lowest: " << i;
}

TEST_F(PortraitLandmarks, FeaturesAreInsideTheFaceOutline) {
  const Landmarks106& L = TheFace().points;
  std::vector<cv::Point2f> outline;
  for (int i = 0; i <= 32; ++i) outline.push_back(L[i]);
  for (int i = 42; i >= 33; --i) outline.push_back(L[i]);
  for (int i = 43; i < kLandmarkCount; ++i) {
    if (i >= 64 && i <= 71) continue;  // lower brow edges sit on the outline's brow part
    EXPECT_GT(cv::pointPolygonTest(outline, L[i], false), 0) << "landmark " << i;
  }
}

// Spatial order of the features in the picture (rows grow downwards).
TEST_F(PortraitLandmarks, FeaturesAreInTheirPlaces) {
  const Landmarks106& L = TheFace().points;
  struct Order {
    int a, b;
    char axis;  // 'x': a left of b, 'y': a above b
  };
  const Order orders[] = {
      {52, 55, 'x'}, {55, 58, 'x'}, {58, 61, 'x'},  // eye corners across the face
      {53, 57, 'y'}, {54, 56, 'y'}, {59, 63, 'y'}, {60, 62, 'y'}, {72, 74, 'y'}, {74, 73, 'y'},
      {75, 77, 'y'}, {77, 76, 'y'},                  // lids over lids, pupils between
      {53, 54, 'x'}, {57, 56, 'x'}, {59, 60, 'x'}, {63, 62, 'x'},
      {35, 64 + 2, 'y'}, {66, 53, 'y'}, {40, 69, 'y'}, {69, 60, 'y'},  // brows over eyes
      {33, 37, 'x'}, {38, 42, 'x'}, {37, 38, 'x'}, {64, 67, 'x'}, {68, 71, 'x'},
      {43, 44, 'y'}, {44, 45, 'y'}, {45, 46, 'y'}, {47, 49, 'x'}, {49, 51, 'x'},
      {78, 79, 'x'}, {80, 81, 'x'}, {82, 83, 'x'}, {80, 82, 'y'},
      {46, 87, 'y'}, {84, 87, 'x'}, {87, 90, 'x'}, {93, 91, 'x'}, {95, 93, 'x'},
      {87, 98, 'y'}, {98, 102, 'y'}, {102, 93, 'y'}, {96, 98, 'x'}, {98, 100, 'x'},
      {97, 103, 'y'}, {99, 101, 'y'},
  };
  for (const Order& o : orders) {
    if (o.axis == 'x') {
      EXPECT_LT(L[o.a].x, L[o.b].x) << o.a << " left of " << o.b;
    } else {
      EXPECT_LT(L[o.a].y, L[o.b].y) << o.a << " above " << o.b;
    }
  }
}

// A frontal face is close to mirror-symmetric about the line through the nose.
TEST_F(PortraitLandmarks, BothSidesMirrorEachOther) {
  const Landmarks106& L = TheFace().points;
  const auto mirror = test::Mirror106();
  const float width = static_cast<float>(cv::norm(L[32] - L[0]));
  const float middle = (L[43].x + L[46].x + L[49].x) / 3.0f;
  for (int i = 0; i < kLandmarkCount; ++i) {
    const int j = mirror[i];
    EXPECT_NEAR((L[i].x + L[j].x) * 0.5f, middle, 0.08f * width) << i << " and " << j;
    EXPECT_NEAR(L[i].y, L[j].y, 0.08f * width) << i << " and " << j;
  }
}

// The host form: the engine's read-back (RGBA, bottom row first) at the half size the engine
// sends, normalised with y up, agrees with the full-size photo.
TEST_F(PortraitLandmarks, HalfSizeReadBackGivesTheSameNormalisedFace) {
  const cv::Mat& photo = test::SamplePortrait();
  const HostFace full = ToHostFaces(test::SamplePortraitFaces(), photo.size()).front();
  EXPECT_EQ(full.faceID, 1);
  // y up: brows above the chin means larger y.
  EXPECT_GT(full.points[2 * 35 + 1], full.points[2 * 16 + 1]);

  cv::Mat half, rgba;
  cv::resize(photo, half, cv::Size(photo.cols / 2, photo.rows / 2), 0, 0, cv::INTER_AREA);
  cv::cvtColor(half, rgba, cv::COLOR_BGR2RGBA);
  cv::flip(rgba, rgba, 0);
  std::vector<HostFace> faces;
  std::string error;
  ASSERT_TRUE(DetectHostFaces(rgba.data, rgba.cols, rgba.rows, faces, error)) << error;
  ASSERT_EQ(faces.size(), 1u);
  double worst = 0;
  for (size_t i = 0; i < full.points.size(); ++i) {
    worst = std::max(worst, static_cast<double>(std::abs(faces[0].points[i] - full.points[i])));
  }
  EXPECT_LT(worst, 0.02) << "largest normalised difference";
  EXPECT_NEAR(faces[0].roll, full.roll, 0.05);
}

// The two portraits side by side, as one photo of two people: two faces with either model.
// dlib also found the astronaut's mission patch (at a confidence of 0.04, faces 1.4).
TEST(FaceLandmarks, TwoPeopleSideBySideAreTwoFaces) {
  if (test::Cutouts().size() < 2) GTEST_SKIP() << "portraits unavailable: run scripts/fetch_sample.sh";
  const cv::Mat& astronaut = test::Cutouts()[0].photo;
  cv::Mat officer, pair;
  const double s = static_cast<double>(astronaut.rows) / test::Cutouts()[1].photo.rows;
  cv::resize(test::Cutouts()[1].photo, officer, cv::Size(), s, s, cv::INTER_AREA);
  cv::hconcat(astronaut, officer, pair);
  for (LandmarkModel model : {LandmarkModel::kDlib, LandmarkModel::kNetwork}) {
    SCOPED_TRACE(LandmarkModelName(model));
    std::vector<FaceLandmarks> faces;
    std::string error;
    ASSERT_TRUE(DetectFaceLandmarks(pair, faces, error, model)) << error;
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_GT(faces[0].box.x, astronaut.cols) << "the officer's face, the larger, first";
    EXPECT_LT(faces[1].box.br().x, astronaut.cols);
    EXPECT_LT(faces[1].box.br().y, 0.5f * astronaut.rows) << "the astronaut's face, not the patch on her suit";
  }
}

TEST(FaceLandmarks, APictureWithoutFacesHasNone) {
  cv::Mat gradient(360, 480, CV_8UC3);
  for (int y = 0; y < gradient.rows; ++y) {
    gradient.row(y).setTo(cv::Scalar(y * 255 / 360, 128, 255 - y * 255 / 360));
  }
  std::vector<FaceLandmarks> faces;
  std::string error;
  ASSERT_TRUE(DetectFaceLandmarks(gradient, faces, error)) << error;
  EXPECT_TRUE(faces.empty());
}

TEST(FaceLandmarks, RejectsPicturesItCannotRead) {
  std::vector<HostFace> faces;
  std::string error;
  const std::vector<uint8_t> pixels(16, 0);
  EXPECT_FALSE(DetectHostFaces(nullptr, 2, 2, faces, error));
  EXPECT_FALSE(DetectHostFaces(pixels.data(), 0, 2, faces, error));
  EXPECT_FALSE(DetectHostFaces(pixels.data(), 100000, 100000, faces, error));
  EXPECT_NE(error.find("100000"), std::string::npos);
  std::vector<FaceLandmarks> found;
  EXPECT_FALSE(DetectFaceLandmarks(cv::Mat(), found, error));
  EXPECT_FALSE(DetectFaceLandmarks(cv::Mat(8, 8, CV_32FC1, cv::Scalar(0)), found, error));
}

}  // namespace
}  // namespace vesk::host::vision
