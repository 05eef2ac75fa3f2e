#include "vision/silhouette.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "composites.h"
#include "vision/face_landmarks.h"
#include "drawn_figure.h"
#include "sample_photo.h"
#include "vision/person_network.h"
#include "vision/person_segmentation.h"
#include "vision/silhouette_prior.h"

namespace vesk::host::vision {
namespace {

// Background regions of the mask that the person encloses (not reaching the border).
int EnclosedHoles(const cv::Mat& mask) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask < 128, labels, stats, centroids, 4);
  int holes = 0;
  for (int i = 1; i < count; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    holes += x > 0 && y > 0 && x + w < mask.cols && y + h < mask.rows;
  }
  return holes;
}

// Half-transparent pixels farther than `reach` from the outline: a ghost, not an edge.
int GhostPixels(const cv::Mat& mask, int reach) {
  const cv::Mat person = mask >= 128;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * reach + 1, 2 * reach + 1));
  cv::Mat grown, shrunk;
  cv::dilate(person, grown, kernel);
  cv::erode(person, shrunk, kernel);
  const cv::Mat edge = grown & ~shrunk;
  return cv::countNonZero((mask > 25) & (mask < 230) & ~edge);
}

// A coarse probability with the faults a network makes: a blob far from the person, a
// pinhole in the chest and a half-sure patch beside the shoulder. The rules must undo all
// three, whole.
TEST(Silhouette, DropsBlobsFillsHolesAndDecidesUnsurePatchesWhole) {
  const test::Figure fig = test::DrawFigure({400, 480}, 1.0f);
  cv::Mat coarse;
  cv::resize(fig.truth, coarse, cv::Size(100, 120), 0, 0, cv::INTER_AREA);
  coarse.convertTo(coarse, CV_32F, 1.0 / 255.0);
  cv::circle(coarse, {12, 12}, 6, 1.0f, cv::FILLED);                    // a blob in the corner
  cv::circle(coarse, {50, 100}, 3, 0.0f, cv::FILLED);                   // a pinhole in the chest
  cv::rectangle(coarse, cv::Rect(82, 60, 16, 20), 0.5f, cv::FILLED);    // unsure backdrop
  cv::Mat mask;
  std::string error;
  ASSERT_TRUE(RefineSilhouette(fig.picture, {fig.face}, coarse, mask, error)) << error;
  ASSERT_EQ(mask.size(), fig.picture.size());
  cv::imwrite(test::TestOutputDir() + "/silhouette_rules.png", mask);

  EXPECT_LT(test::PersonShare(mask, {0, 0, 100, 100}), 0.01) << "the blob is gone";
  EXPECT_GT(test::PersonShare(mask, {188, 388, 24, 24}), 0.99) << "the pinhole is filled";
  EXPECT_EQ(EnclosedHoles(mask), 0);
  EXPECT_EQ(GhostPixels(mask, 3), 0);
  EXPECT_GT(test::MaskIoU(mask, fig.truth), 0.97);
}

// The drawn figure's head (skull with its hair) and neck, without the shoulders.
cv::Mat HeadAndNeck(const test::Figure& fig) {
  cv::Mat head = fig.truth.clone();
  head.rowRange(300, head.rows).setTo(0);
  return head;
}

// The same skull with the face in it turned or leant: the prior must still claim the whole
// head and neck as person and none of it as background. The pose ignored, it misses the
// back of a turned head and the side of a leant neck.
TEST(Silhouette, TheLandmarkPriorFollowsTheHeadsTurnAndLean) {
  const test::Figure fig = test::DrawFigure({400, 480}, 1.0f);
  const cv::Point2f centre(200, 175);
  struct Case {
    const char* name;
    float yaw, roll;
  };
  for (const Case& c : {Case{"frontal", 0.0f, 0.0f}, Case{"turned right", 0.7f, 0.0f}, Case{"turned left", -0.7f, 0.0f},
                        Case{"leant", 0.0f, 0.45f}}) {
    SCOPED_TRACE(c.name);
    // Turned: the face narrows by cos(yaw) and slides off the skull's centre towards
    // where it looks. Leant: face and head rotate together about the face's centre.
    FaceLandmarks face = fig.face;
    cv::Mat truth = HeadAndNeck(fig);
    const float frontalWidth = 104.0f;
    for (cv::Point2f& p : face.points) {
      p.x = centre.x + (p.x - centre.x) * std::cos(c.yaw) + 0.3f * frontalWidth * std::sin(c.yaw);
    }
    if (c.roll != 0.0f) {
      const cv::Mat turn = cv::getRotationMatrix2D(centre, c.roll * 180.0 / CV_PI, 1.0);
      std::vector<cv::Point2f> points(face.points.begin(), face.points.end());
      cv::transform(points, points, turn);
      std::copy(points.begin(), points.end(), face.points.begin());
      cv::warpAffine(truth, truth, turn, truth.size(), cv::INTER_NEAREST);
    }
    face.pose.yaw = c.yaw;
    face.pose.roll = c.roll;
    const FaceFrame posed = MeasureFace(face, 1.0f);
    FaceFrame ignored = posed;
    ignored.yaw = ignored.roll = 0;
    const auto claimed = [&](const FaceFrame& f, float value) {
      const cv::Mat prior = LandmarkPrior(truth.size(), {f});
      return static_cast<double>(cv::countNonZero((prior == value) & truth)) / cv::countNonZero(truth);
    };
    EXPECT_GT(claimed(posed, 1.0f), 0.85);
    EXPECT_EQ(claimed(posed, 0.0f), 0.0);
    if (c.yaw != 0.0f || c.roll != 0.0f) {
      EXPECT_LT(claimed(ignored, 1.0f), 0.85) << "the case needs the pose";
    }
  }
}

TEST(Silhouette, RefusesWhatItCannotUse) {
  const test::Figure fig = test::DrawFigure({400, 480}, 1.0f);
  const cv::Mat probability(64, 64, CV_32FC1, cv::Scalar(0.5f));
  cv::Mat mask(3, 3, CV_8UC1);
  std::string error;
  EXPECT_FALSE(RefineSilhouette(fig.picture, {}, probability, mask, error));
  EXPECT_TRUE(mask.empty());
  EXPECT_FALSE(RefineSilhouette(fig.picture, {fig.face}, cv::Mat(), mask, error));
  EXPECT_FALSE(RefineSilhouette(fig.picture, {fig.face}, cv::Mat(64, 64, CV_8UC1), mask, error));
  EXPECT_FALSE(RefineSilhouette(cv::Mat(8, 8, CV_8UC3), {fig.face}, probability, mask, error));
  // Nothing sure anywhere: still a mask, no crash.
  EXPECT_TRUE(RefineSilhouette(fig.picture, {fig.face}, probability, mask, error)) << error;
}

TEST(Silhouette, LargePhotosAreCutOnAReducedCopyAndRefinedAtFullSize) {
  // Three times the work side: the mask comes back at full size with a sharp, soft edge.
  const float scale = 3.0f * kSilhouetteWorkSide / 480.0f;
  const test::Figure fig = test::DrawFigure(cv::Size(static_cast<int>(400 * scale), static_cast<int>(480 * scale)), scale);
  cv::Mat coarse;
  cv::resize(fig.truth, coarse, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
  coarse.convertTo(coarse, CV_32F, 1.0 / 255.0);
  cv::Mat mask;
  std::string error;
  ASSERT_TRUE(RefineSilhouette(fig.picture, {fig.face}, coarse, mask, error)) << error;
  ASSERT_EQ(mask.size(), fig.picture.size());
  EXPECT_GT(test::MaskIoU(mask, fig.truth), 0.98);
  EXPECT_LT(test::MeanAlphaError(mask, fig.truth), 0.01);
}

// The sample portrait: the person whole (no hole, not even in the collar ring), the flag
// beside her not part of her, and the held helmet decided whole, never a ghost.
TEST(Silhouette, TheSamplePortraitIsOnePersonWithoutGhosts) {
  VESK_REQUIRE_PORTRAIT();
  std::string why;
  if (!PersonNetworkAvailable(why)) GTEST_SKIP() << why;
  PersonSegmentation person;
  std::string error;
  ASSERT_TRUE(SegmentPerson(test::SamplePortrait(), test::SamplePortraitFaces(), SegmenterChoice::kNetwork, person,
                            error))
      << error;
  EXPECT_EQ(person.segmenter, "network");
  const cv::Mat& mask = person.mask;
  cv::imwrite(test::TestOutputDir() + "/astronaut_network_mask.png", mask);
  EXPECT_EQ(EnclosedHoles(mask), 0);
  EXPECT_LT(test::PersonShare(mask, {0, 0, 70, 220}), 0.01) << "the flag";
  // The red stripe beside her left arm, down to the frame: 950 of these pixels were once
  // taken for her sleeve; about 300 remain, where the network is sure of them.
  EXPECT_LT(cv::countNonZero(mask(cv::Rect(0, 380, 20, 132)) >= 128), 400) << "the flag beside the arm";
  EXPECT_GT(test::PersonShare(mask, {150, 300, 150, 150}), 0.99) << "the torso";
  EXPECT_GT(test::PersonShare(mask, {190, 190, 60, 40}), 0.99) << "inside the collar ring";
  EXPECT_EQ(GhostPixels(mask, 3), 0);
  const cv::Mat helmet = mask(cv::Rect(340, 400, 100, 80));
  const int area = static_cast<int>(helmet.total());
  EXPECT_TRUE(cv::countNonZero(helmet >= 230) == area || cv::countNonZero(helmet <= 25) == area)
      << "the helmet is in or out, whole";
}

// The officer's own photo, a flag behind her: its white and red stripes run down the frame's
// left edge beside her dark suit, in colours her collar and ribbons have. The outline must
// follow the suit (left of x 20 only near the bottom), not the stripes' edges or the frame;
// 850 of the strip's pixels were once taken.
TEST(Silhouette, TheFlagBesideTheOfficerStaysBackground) {
  const cv::Mat photo = cv::imread(std::string(VESK_SOURCE_DIR) + "/out/samples/grace_hopper.jpg", cv::IMREAD_COLOR);
  if (photo.empty()) GTEST_SKIP() << "the officer's photo unavailable: run scripts/fetch_sample.sh";
  std::string why;
  if (!PersonNetworkAvailable(why)) GTEST_SKIP() << why;
  std::vector<FaceLandmarks> faces;
  std::string error;
  ASSERT_TRUE(DetectFaceLandmarks(photo, faces, error)) << error;
  ASSERT_EQ(faces.size(), 1u);
  PersonSegmentation person;
  ASSERT_TRUE(SegmentPerson(photo, faces, SegmenterChoice::kNetwork, person, error)) << error;
  const cv::Mat& mask = person.mask;
  cv::imwrite(test::TestOutputDir() + "/officer_network_mask.png", mask);
  EXPECT_LT(cv::countNonZero(mask(cv::Rect(0, 400, 20, 140)) >= 128), 150) << "the flag's stripes beside her suit";
  EXPECT_GT(test::PersonShare(mask, {40, 420, 440, 170}), 0.99) << "the suit";
  EXPECT_GT(test::PersonShare(mask, {165, 90, 190, 200}), 0.99) << "the head";
  EXPECT_EQ(EnclosedHoles(mask), 0);
}

}  // namespace
}  // namespace vesk::host::vision
