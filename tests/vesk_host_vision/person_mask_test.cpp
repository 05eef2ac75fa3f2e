#include "vision/person_mask.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "composites.h"
#include "drawn_figure.h"
#include "sample_photo.h"
#include "vision/guided_filter.h"

namespace vesk::host::vision {
namespace {

TEST(PersonMask, FindsADrawnFigure) {
  // At working size and at a size that is cut down for GrabCut and refined back up.
  for (float scale : {1.0f, 4.0f}) {
    const test::Figure fig = test::DrawFigure(cv::Size(static_cast<int>(400 * scale), static_cast<int>(480 * scale)), scale);
    cv::Mat mask;
    std::string error;
    ASSERT_TRUE(ComputeGrabCutPersonMask(fig.picture, {fig.face}, mask, error)) << error;
    ASSERT_EQ(mask.size(), fig.picture.size());
    ASSERT_EQ(mask.type(), CV_8UC1);
    const double iou = test::MaskIoU(mask, fig.truth);
    EXPECT_GT(iou, 0.93) << "scale " << scale;
    if (iou <= 0.93) {
      cv::imwrite(test::TestOutputDir() + "/figure_mask_" + std::to_string(int(scale)) + ".png", mask);
    }
    // The edge is soft: some values between the two sides.
    EXPECT_GT(cv::countNonZero((mask > 20) & (mask < 235)), 0);
  }
}

TEST(PersonMask, NeedsAFaceAndAColourPicture) {
  cv::Mat mask(2, 2, CV_8UC1, cv::Scalar(7));
  std::string error;
  const test::Figure fig = test::DrawFigure({400, 480}, 1.0f);
  EXPECT_FALSE(ComputeGrabCutPersonMask(fig.picture, {}, mask, error));
  EXPECT_TRUE(mask.empty());
  EXPECT_FALSE(ComputeGrabCutPersonMask(cv::Mat(), {fig.face}, mask, error));
  EXPECT_FALSE(ComputeGrabCutPersonMask(cv::Mat(8, 8, CV_8UC3, cv::Scalar(0)), {fig.face}, mask, error));
  cv::Mat grey;
  cv::cvtColor(fig.picture, grey, cv::COLOR_BGR2GRAY);
  EXPECT_FALSE(ComputeGrabCutPersonMask(grey, {fig.face}, mask, error));
  // A face filling the picture leaves no background to learn from: still a mask, no crash.
  FaceLandmarks huge = fig.face;
  for (auto& p : huge.points) p = (p - cv::Point2f(200, 175)) * 6.0f + cv::Point2f(200, 175);
  EXPECT_TRUE(ComputeGrabCutPersonMask(fig.picture, {huge}, mask, error)) << error;
}

TEST(PersonMask, ThePortraitsFaceIsPersonAndItsCornersAreNot) {
  VESK_REQUIRE_PORTRAIT();
  const cv::Mat& photo = test::SamplePortrait();
  ASSERT_FALSE(test::SamplePortraitFaces().empty());
  cv::Mat mask;
  std::string error;
  ASSERT_TRUE(ComputeGrabCutPersonMask(photo, test::SamplePortraitFaces(), mask, error)) << error;
  cv::imwrite(test::TestOutputDir() + "/astronaut_mask.png", mask);
  const cv::Rect face = test::SamplePortraitFaces()[0].box;
  EXPECT_GT(test::PersonShare(mask, face), 0.95);
  const int c = photo.cols / 8;
  EXPECT_LT(test::PersonShare(mask, {0, 0, c, c}), 0.05);
  EXPECT_LT(test::PersonShare(mask, {photo.cols - c, 0, c, c}), 0.05);
  // The chest below the face is person too.
  const cv::Rect chest(face.x, face.y + 2 * face.height, face.width, face.height / 2);
  EXPECT_GT(test::PersonShare(mask, chest), 0.9);
}

TEST(GuidedFilter, KeepsFlatInputAndFollowsTheGuidesEdge) {
  // Guide: a vertical edge at column 50 of 100. Input: a blocky small mask cut at the
  // same place, as GrabCut gives it at a quarter of the size.
  cv::Mat guide(100, 100, CV_8UC1, cv::Scalar(40));
  guide.colRange(50, 100).setTo(200);
  cv::Mat guideSmall, srcSmall(25, 25, CV_32FC1, cv::Scalar(0));
  cv::resize(guide, guideSmall, srcSmall.size(), 0, 0, cv::INTER_AREA);
  srcSmall.colRange(13, 25).setTo(1.0f);  // small columns 12.5.. = full 50..
  srcSmall.col(12).setTo(0.5f);

  const cv::Mat out = GuidedUpsample(guide, guideSmall, srcSmall, 3, 1e-3);
  ASSERT_EQ(out.size(), guide.size());
  cv::Mat plain;
  cv::resize(srcSmall, plain, guide.size(), 0, 0, cv::INTER_LINEAR);
  for (int y : {10, 50, 90}) {
    EXPECT_LT(out.at<uint8_t>(y, 48), 25) << y;
    EXPECT_GT(out.at<uint8_t>(y, 51), 230) << y;
    EXPECT_GT(plain.at<float>(y, 48), 0.15f) << "plain upsampling smears the edge";
  }
  const cv::Mat flat = GuidedFilter(guide, cv::Mat(100, 100, CV_32FC1, cv::Scalar(0.75f)), 4, 1e-3);
  double lo, hi;
  cv::minMaxLoc(flat, &lo, &hi);
  EXPECT_NEAR(lo, 0.75, 1e-4);
  EXPECT_NEAR(hi, 0.75, 1e-4);
}

}  // namespace
}  // namespace vesk::host::vision
