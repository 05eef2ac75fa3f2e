// The face networks: their operators against the plain reference, the detector's decoding,
// and the landmarks they give on the sample portrait against dlib's.
#include "vision/face_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "composites.h"
#include "reference_network.h"
#include "sample_photo.h"
#include "synthetic_face.h"
#include "vision/face_anchors.h"
#include "vision/face_landmarks.h"
#include "vision/tflite_network.h"

namespace vesk::host::vision {
namespace {

#define VESK_REQUIRE_FACE_NETWORKS()                                                             \
  do {                                                                                           \
    std::string why;                                                                             \
    if (!FaceNetworksAvailable(why)) GTEST_SKIP() << why << ": run scripts/fetch_model.sh";       \
  } while (0)

std::optional<TfliteModel> ReadModel(const std::string& name, std::string& error) {
  std::ifstream file(FaceNetworkFolder() + "/" + name, std::ios::binary);
  return TfliteModel::Parse({std::istreambuf_iterator<char>(file), {}}, error);
}

// The runtime's answer for every output of both networks (channel padding, max pooling,
// per-channel slopes, reshapes and the joined outputs among them) against the plain
// reference, on the sample's face region scaled to each network's input.
TEST(FaceNetworks, MatchThePlainReference) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  for (const char* name : {"face_detection_short_range.tflite", "face_landmark.tflite"}) {
    SCOPED_TRACE(name);
    std::string error;
    const std::optional<TfliteModel> model = ReadModel(name, error);
    ASSERT_TRUE(model) << error;
    const auto net = TfliteNetwork::Create(*model, error);
    ASSERT_TRUE(net) << error;
    const int side = net->InputShape()[1];
    cv::Mat crop, input;
    cv::resize(test::SamplePortrait()(cv::Rect(150, 50, 160, 160)), crop, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    crop.convertTo(input, CV_32FC3, 2.0 / 255.0, -1.0);
    const std::vector<float> in(input.ptr<float>(), input.ptr<float>() + input.total() * 3);
    const std::vector<std::vector<float>> plain = test::RunReferenceNetworkOutputs(*model, in, error);
    ASSERT_EQ(plain.size(), net->OutputCount()) << error;
    std::vector<std::vector<float>> fast;
    std::vector<std::span<float>> spans;
    for (const auto& p : plain) fast.emplace_back(p.size(), NAN);
    for (auto& f : fast) spans.emplace_back(f);
    ASSERT_TRUE(net->Run(in, spans, error)) << error;
    for (size_t k = 0; k < plain.size(); ++k) {
      float worst = 0, largest = 0;
      for (size_t i = 0; i < plain[k].size(); ++i) {
        worst = std::max(worst, std::abs(fast[k][i] - plain[k][i]));
        largest = std::max(largest, std::abs(plain[k][i]));
      }
      EXPECT_LT(worst, 1e-3f * std::max(largest, 1.0f)) << "output " << k;
      std::printf("%s output %zu: runtime vs reference %.2g (values up to %.3g)\n", name, k, worst, largest);
    }
    const std::span<float> tooFew[] = {spans[0]};
    EXPECT_FALSE(net->Run(in, tooFew, error)) << "one output buffer for two outputs";
  }
}

// Scores and values for the detector's anchors: a face at `anchor` with a box of
// `size` input pixels moved by `dx` input pixels.
void PutFace(std::vector<float>& scores, std::vector<float>& values, int anchor, float logit, float dx, float size) {
  scores[anchor] = logit;
  float* v = &values[anchor * kDetectorValues];
  v[0] = dx, v[1] = 0, v[2] = size, v[3] = size;
  for (int k = 0; k < kDetectorKeyPoints; ++k) v[4 + 2 * k] = dx + k, v[5 + 2 * k] = -k;
}

TEST(FaceAnchors, DecodingMergesOverlapsByScore) {
  const std::vector<cv::Point2f>& anchors = DetectorAnchors();
  ASSERT_EQ(anchors.size(), static_cast<size_t>(kDetectorAnchors));
  EXPECT_EQ(anchors[0], cv::Point2f(0.5f / 16, 0.5f / 16));
  EXPECT_EQ(anchors[1], anchors[0]);                           // two per cell on the fine grid
  EXPECT_EQ(anchors[512], cv::Point2f(0.5f / 8, 0.5f / 8));    // then six per cell on the coarse one
  EXPECT_EQ(anchors[895], cv::Point2f(7.5f / 8, 7.5f / 8));

  std::vector<float> scores(kDetectorAnchors, -10.0f), values(kDetectorAnchors * kDetectorValues, 0.0f);
  // Two answers for one face (scores 0.75 and 0.25 as logits), one far away, one too weak.
  const float strong = std::log(3.0f), weak = std::log(1.0f / 3.0f);
  PutFace(scores, values, 600, strong, 0.0f, 32.0f);
  PutFace(scores, values, 601, strong + 0.0001f, 4.0f, 32.0f);
  PutFace(scores, values, 700, 2.0f, 0.0f, 16.0f);
  PutFace(scores, values, 800, -1.0f, 0.0f, 16.0f);
  const std::vector<DetectedFace> faces = DecodeFaces(scores, values, 0.5f, 0.3f);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NEAR(faces[0].score, 1.0f / (1.0f + std::exp(-2.0f)), 1e-5);
  EXPECT_NEAR(faces[1].score, 0.75f, 1e-4);
  // The merged face is the mean of its two (equal weights): moved by 2 input pixels.
  const cv::Point2f centre = anchors[600] + cv::Point2f(2.0f / kDetectorInput, 0);
  EXPECT_NEAR(faces[1].box.x + faces[1].box.width / 2, centre.x, 1e-5);
  EXPECT_NEAR(faces[1].box.width, 32.0f / kDetectorInput, 1e-5);
  EXPECT_NEAR(faces[1].keyPoints[2].x, centre.x + 2.0f / kDetectorInput, 1e-5);
  (void)weak;
  // Buffers of the wrong size decode to nothing rather than read past them.
  EXPECT_TRUE(DecodeFaces(std::span(scores).first(10), values, 0.5f, 0.3f).empty());
}

float MeanDistance(const Landmarks106& a, const Landmarks106& b) {
  float sum = 0;
  for (int i = 0; i < kLandmarkCount; ++i) sum += static_cast<float>(cv::norm(a[i] - b[i]));
  return sum / kLandmarkCount;
}

// On the portrait and its mirror image the networks' 106 points lie where dlib's do (a
// point mapped from the wrong mesh index lands a feature away), and their poses agree.
TEST(FaceNetworks, AgreeWithDlibOnThePortraitAndItsMirror) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirror" : "portrait");
    cv::Mat photo = test::SamplePortrait().clone();  // the shared sample stays as it is
    if (mirrored) cv::flip(photo, photo, 1);
    std::vector<FaceLandmarks> network, dlib;
    std::string error;
    LandmarkModel ran = LandmarkModel::kDlib;
    ASSERT_TRUE(DetectFaceLandmarks(photo, network, error, LandmarkModel::kNetwork, &ran)) << error;
    EXPECT_EQ(ran, LandmarkModel::kNetwork);
    ASSERT_TRUE(DetectFaceLandmarks(photo, dlib, error, LandmarkModel::kDlib)) << error;
    ASSERT_EQ(network.size(), 1u);
    ASSERT_EQ(dlib.size(), 1u);
    const Landmarks106& a = network[0].points;
    const Landmarks106& b = dlib[0].points;
    const float pupils = static_cast<float>(cv::norm(b[77] - b[74]));
    const float mean = MeanDistance(a, b);
    std::printf("%s: network vs dlib %.2f px mean = %.3f of the pupil distance\n", mirrored ? "mirror" : "portrait",
                mean, mean / pupils);
    EXPECT_LT(mean, 0.1f * pupils);
    for (int i = 0; i < kLandmarkCount; ++i) EXPECT_LT(cv::norm(a[i] - b[i]), 0.25 * pupils) << "landmark " << i;
    EXPECT_NEAR(network[0].pose.roll, dlib[0].pose.roll, 0.05);
    EXPECT_NEAR(network[0].pose.yaw, dlib[0].pose.yaw, 0.15);
    EXPECT_NEAR(network[0].pose.pitch, dlib[0].pose.pitch, 0.15);
  }
}

// The mirror image's points are the mirrored points, each engine point landing on its
// partner of the other side: the 468 to 106 mapping keeps left and right apart.
TEST(FaceNetworks, TheMirrorImageGivesTheMirroredPoints) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  cv::Mat mirrored;
  cv::flip(test::SamplePortrait(), mirrored, 1);
  std::vector<FaceLandmarks> faces, back;
  std::string error;
  ASSERT_TRUE(DetectFaceLandmarks(test::SamplePortrait(), faces, error, LandmarkModel::kNetwork)) << error;
  ASSERT_TRUE(DetectFaceLandmarks(mirrored, back, error, LandmarkModel::kNetwork)) << error;
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(back.size(), 1u);
  const Landmarks106& a = faces[0].points;
  const Landmarks106& b = back[0].points;
  const auto mirror = test::Mirror106();
  const float pupils = static_cast<float>(cv::norm(a[77] - a[74]));
  const float width = static_cast<float>(mirrored.cols - 1);
  for (int i = 0; i < kLandmarkCount; ++i) {
    const cv::Point2f flipped(width - b[mirror[i]].x, b[mirror[i]].y);
    EXPECT_LT(cv::norm(flipped - a[i]), 0.1 * pupils) << "landmark " << i << " and its partner " << mirror[i];
  }
  EXPECT_NEAR(back[0].pose.roll, -faces[0].pose.roll, 0.03);
}

// Several faces, largest first; a face too small for the detector's whole-picture view is
// found on a quarter; a picture without faces has none.
TEST(FaceNetworks, FindSeveralSmallOrNoFaces) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  const cv::Mat& portrait = test::SamplePortrait();
  std::string error;
  std::vector<MeshFace> faces;

  cv::Mat pair(512, 896, CV_8UC3, cv::Scalar(90, 90, 90));
  portrait(cv::Rect(100, 0, 384, 384)).copyTo(pair(cv::Rect(0, 64, 384, 384)));
  cv::Mat smaller;
  cv::resize(portrait(cv::Rect(100, 0, 384, 384)), smaller, cv::Size(288, 288), 0, 0, cv::INTER_AREA);
  smaller.copyTo(pair(cv::Rect(560, 100, 288, 288)));
  ASSERT_TRUE(FindMeshFaces(pair, 3, faces, error)) << error;
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_LT(faces[0].points[1].x, 384.0f) << "the larger face first";
  EXPECT_GT(faces[1].points[1].x, 560.0f);
  ASSERT_TRUE(FindMeshFaces(pair, 1, faces, error)) << error;
  EXPECT_EQ(faces.size(), 1u);

  // The portrait's face (90 pixels) in a picture of 1200: 10 pixels of the whole view.
  std::vector<MeshFace> alone;
  ASSERT_TRUE(FindMeshFaces(portrait, 1, alone, error)) << error;
  ASSERT_EQ(alone.size(), 1u);
  cv::Mat wide(1200, 1200, CV_8UC3, cv::Scalar(200, 200, 200));
  portrait.copyTo(wide(cv::Rect(680, 680, 512, 512)));
  ASSERT_TRUE(FindMeshFaces(wide, 3, faces, error)) << error;
  ASSERT_EQ(faces.size(), 1u) << "a small face in a large picture";
  EXPECT_NEAR(faces[0].points[1].x, 680 + alone[0].points[1].x, 4);
  EXPECT_NEAR(faces[0].points[1].y, 680 + alone[0].points[1].y, 4);

  cv::Mat gradient(300, 500, CV_8UC3);
  for (int y = 0; y < gradient.rows; ++y) gradient.row(y).setTo(cv::Scalar(y * 255 / 300, 100, 40));
  ASSERT_TRUE(FindMeshFaces(gradient, 3, faces, error)) << error;
  EXPECT_TRUE(faces.empty());
  EXPECT_FALSE(FindMeshFaces(cv::Mat(4, 4, CV_8UC1), 3, faces, error));
}

// The two portraits side by side, over each background and at two sizes, as one photo of
// two people: exactly their two faces, each where it is found alone. Over the orange
// saucer at half size the detector's loose box around the astronaut's face (twice its
// size, too little overlap to merge) was read onto that face and counted twice.
TEST(FaceNetworks, TwoPeopleSideBySideGiveOnlyTheirFaces) {
  VESK_REQUIRE_FACE_NETWORKS();
  if (test::Cutouts().size() < 2) GTEST_SKIP() << "portraits unavailable: run scripts/fetch_sample.sh";
  std::string error;
  for (const test::Background& background : test::Backgrounds()) {
    const cv::Mat astronaut = test::Compose(test::Cutouts()[0], background).picture;
    cv::Mat officer = test::Compose(test::Cutouts()[1], background).picture;
    const double s = static_cast<double>(astronaut.rows) / officer.rows;
    cv::resize(officer, officer, cv::Size(), s, s, cv::INTER_AREA);
    std::vector<MeshFace> alone[2];
    ASSERT_TRUE(FindMeshFaces(astronaut, 3, alone[0], error)) << error;
    ASSERT_TRUE(FindMeshFaces(officer, 3, alone[1], error)) << error;
    ASSERT_EQ(alone[0].size(), 1u) << background.name;
    ASSERT_EQ(alone[1].size(), 1u) << background.name;
    cv::Mat pair;
    cv::hconcat(astronaut, officer, pair);
    for (double scale : {0.5, 1.0}) {
      SCOPED_TRACE(background.name + " at " + std::to_string(scale));
      cv::Mat photo;
      cv::resize(pair, photo, cv::Size(), scale, scale, cv::INTER_AREA);
      std::vector<MeshFace> faces;
      ASSERT_TRUE(FindMeshFaces(photo, 3, faces, error)) << error;
      ASSERT_EQ(faces.size(), 2u);
      for (int who = 0; who < 2; ++who) {
        const MeshFace& expected = alone[who][0];
        const auto at = [&](int i) { return (expected.points[i] + cv::Point2f(who * astronaut.cols, 0)) * scale; };
        const float pupils = static_cast<float>(scale * cv::norm(expected.points[263] - expected.points[33]));
        const auto match = std::find_if(faces.begin(), faces.end(),
                                        [&](const MeshFace& f) { return cv::norm(f.points[1] - at(1)) < 0.3 * pupils; });
        ASSERT_NE(match, faces.end()) << (who == 0 ? "the astronaut" : "the officer");
        for (int i : {33, 263, 13, 152}) EXPECT_LT(cv::norm(match->points[i] - at(i)), 0.15 * pupils) << i;
      }
    }
  }
}

// Each portrait turned in the picture's plane up to a quarter turn either way: one face,
// its points the upright face's points turned. At 45 and 60 degrees a second reading sat
// on the officer's cheek and chin, inside her face.
TEST(FaceNetworks, FindRolledFacesOnce) {
  VESK_REQUIRE_FACE_NETWORKS();
  if (test::Cutouts().size() < 2) GTEST_SKIP() << "portraits unavailable: run scripts/fetch_sample.sh";
  std::string error;
  for (const test::Cutout& portrait : test::Cutouts()) {
    std::vector<MeshFace> upright;
    ASSERT_TRUE(FindMeshFaces(portrait.photo, 3, upright, error)) << error;
    ASSERT_EQ(upright.size(), 1u);
    const float pupils = static_cast<float>(cv::norm(upright[0].points[263] - upright[0].points[33]));
    for (double angle : {-90.0, -60.0, -30.0, 30.0, 45.0, 60.0, 90.0}) {
      SCOPED_TRACE(portrait.name + " turned by " + std::to_string(angle));
      const cv::Matx23d turn = cv::getRotationMatrix2D(cv::Point2f(portrait.photo.cols / 2.0f, portrait.photo.rows / 2.0f), angle, 1.0);
      cv::Mat photo;
      cv::warpAffine(portrait.photo, photo, turn, portrait.photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      std::vector<MeshFace> faces;
      ASSERT_TRUE(FindMeshFaces(photo, 3, faces, error)) << error;
      ASSERT_EQ(faces.size(), 1u);
      for (int i : {33, 263, 1, 13, 152, 10, 234, 454}) {
        const cv::Point2f p = upright[0].points[i];
        const cv::Point2f turned(turn(0, 0) * p.x + turn(0, 1) * p.y + turn(0, 2), turn(1, 0) * p.x + turn(1, 1) * p.y + turn(1, 2));
        EXPECT_LT(cv::norm(faces[0].points[i] - turned), 0.1 * pupils) << i;
      }
    }
  }
}

// Three small faces in a large picture (boxes of about 60 of its 2048 pixels, the eyes
// 24 apart: large enough to edit, but 6 pixels of the detector's view of a quarter): all
// found, where each lies.
TEST(FaceNetworks, FindTheSmallFacesOfAGroup) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  std::string error;
  std::vector<MeshFace> alone;
  ASSERT_TRUE(FindMeshFaces(test::SamplePortrait(), 1, alone, error)) << error;
  ASSERT_EQ(alone.size(), 1u);
  const double scale = 0.6;
  cv::Mat small;
  cv::resize(test::SamplePortrait(), small, cv::Size(), scale, scale, cv::INTER_AREA);
  cv::Mat group(1536, 2048, CV_8UC3, cv::Scalar(170, 180, 190));
  const cv::Point corners[] = {{150, 900}, {900, 300}, {1600, 1100}};
  for (const cv::Point& at : corners) small.copyTo(group(cv::Rect(at, small.size())));
  std::vector<MeshFace> faces;
  ASSERT_TRUE(FindMeshFaces(group, 3, faces, error)) << error;
  ASSERT_EQ(faces.size(), 3u);
  const float pupils = static_cast<float>(scale * cv::norm(alone[0].points[263] - alone[0].points[33]));
  for (const cv::Point& at : corners) {
    const cv::Point2f nose = cv::Point2f(at) + alone[0].points[1] * scale;
    EXPECT_TRUE(std::any_of(faces.begin(), faces.end(), [&](const MeshFace& f) { return cv::norm(f.points[1] - nose) < 0.2 * pupils; }))
        << "the face at " << at;
  }
}

// A face cut by the picture's edge still gets its points, those inside the picture where
// they were in the whole photo.
TEST(FaceNetworks, FindAFaceAtThePicturesEdge) {
  VESK_REQUIRE_FACE_NETWORKS();
  VESK_REQUIRE_PORTRAIT();
  const cv::Mat& portrait = test::SamplePortrait();
  std::string error;
  std::vector<MeshFace> whole, cut;
  ASSERT_TRUE(FindMeshFaces(portrait, 1, whole, error)) << error;
  ASSERT_EQ(whole.size(), 1u);
  const int left = static_cast<int>(whole[0].points[1].x) - 20;  // just left of the nose
  ASSERT_TRUE(FindMeshFaces(portrait(cv::Rect(left, 0, portrait.cols - left, portrait.rows)).clone(), 1, cut, error))
      << error;
  ASSERT_EQ(cut.size(), 1u);
  const float pupils = static_cast<float>(cv::norm(whole[0].points[263] - whole[0].points[33]));
  for (int i : {1, 263, 291, 152}) {
    EXPECT_LT(cv::norm(cut[0].points[i] + cv::Point2f(left, 0) - whole[0].points[i]), 0.3 * pupils) << i;
  }
}

}  // namespace
}  // namespace vesk::host::vision
