/*
 * Scores the network's person masks against known alphas, first on each cutout over each
 * background, then on two portraits joined into one photo. Each picture goes through face
 * detection, then segmentation with those faces, then comparison with its truth. Masks are written
 * to the test output directory before they are judged, so a failing one can be looked at. Without
 * the network or enough photos the tests skip.
 */
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "composites.h"
#include "sample_photo.h"
#include "vision/face_landmarks.h"
#include "vision/person_network.h"
#include "vision/person_segmentation.h"

namespace vesk::host::vision {
namespace {

struct Score {
  // The defaults are the worst score, so a Measure that got no mask also fails the network's
  // limits.
  double iou = 0, error = 1;
};

Score Measure(const test::Composite& c, const std::vector<FaceLandmarks>& faces, SegmenterChoice choice,
              const std::string& file) {
  PersonSegmentation person;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value; the empty-mask check below does the stopping.
  EXPECT_TRUE(SegmentPerson(c.picture, faces, choice, person, error)) << c.name << ": " << error;
  if (person.mask.empty()) return {};
  cv::imwrite(test::TestOutputDir() + "/" + file, person.mask);
  return {test::MaskIoU(person.mask, c.alpha), test::MeanAlphaError(person.mask, c.alpha)};
}

std::string FileName(std::string name) {
  for (char& ch : name) ch = ch == ' ' ? '_' : ch;
  return name;
}

// The network's mask on composites with an exact alpha, beside GrabCut's on the same
// pictures: the table is printed for the record, the network's figures are asserted.
TEST(SegmenterQuality, CompositesWithAnExactAlpha) {
  std::string why;
  if (!PersonNetworkAvailable(why)) GTEST_SKIP() << why;
  if (test::Cutouts().size() < 2 || test::Backgrounds().size() < 5) {
    GTEST_SKIP() << "composite photos unavailable: run scripts/fetch_sample.sh";
  }
  std::printf("%-34s %8s %8s %8s %8s\n", "composite", "net IoU", "net err", "gc IoU", "gc err");
  for (const test::Cutout& cutout : test::Cutouts()) {
    for (const test::Background& background : test::Backgrounds()) {
      const test::Composite c = test::Compose(cutout, background);
      SCOPED_TRACE(c.name);
      const std::string file = FileName(c.name);
      cv::imwrite(test::TestOutputDir() + "/" + file + ".png", c.picture);
      cv::imwrite(test::TestOutputDir() + "/" + file + "_truth.png", c.alpha);
      std::vector<FaceLandmarks> faces;
      std::string error;
      ASSERT_TRUE(DetectFaceLandmarks(c.picture, faces, error)) << error;
      ASSERT_FALSE(faces.empty());
      const Score net = Measure(c, faces, SegmenterChoice::kNetwork, file + "_network.png");
      const Score grabcut = Measure(c, faces, SegmenterChoice::kGrabCut, file + "_grabcut.png");
      std::printf("%-34s %8.4f %8.4f %8.4f %8.4f\n", c.name.c_str(), net.iou, net.error, grabcut.iou, grabcut.error);
      // Only the network is held to limits; GrabCut's scores may be poor, though a failed GrabCut
      // call still fails the test.
      EXPECT_GE(net.iou, 0.97);
      EXPECT_LE(net.error, 0.015);
    }
  }
}

// The two portraits side by side, as one photo of two people: the network given the whole
// frame lost the astronaut beside the officer; each must be whole.
TEST(SegmenterQuality, TwoPeopleSideBySide) {
  std::string why;
  if (!PersonNetworkAvailable(why)) GTEST_SKIP() << why;
  if (test::Cutouts().size() < 2) GTEST_SKIP() << "portraits unavailable: run scripts/fetch_sample.sh";
  const test::Cutout& left = test::Cutouts()[0];
  const test::Cutout& right = test::Cutouts()[1];
  // hconcat needs equal heights, so the right portrait is scaled to the left one's: rows of 600
  // and 300 give s = 2.
  const double s = static_cast<double>(left.photo.rows) / right.photo.rows;
  cv::Mat photo, truth, rightPhoto, rightAlpha;
  cv::resize(right.photo, rightPhoto, cv::Size(), s, s, cv::INTER_AREA);
  // Sized from the scaled photo rather than by s again, so photo and alpha match to the pixel.
  cv::resize(right.alpha, rightAlpha, rightPhoto.size(), 0, 0, cv::INTER_AREA);
  cv::hconcat(left.photo, rightPhoto, photo);
  cv::hconcat(left.alpha, rightAlpha, truth);
  std::vector<FaceLandmarks> faces;
  std::string error;
  ASSERT_TRUE(DetectFaceLandmarks(photo, faces, error)) << error;
  ASSERT_GE(faces.size(), 2u);
  PersonSegmentation person;
  ASSERT_TRUE(SegmentPerson(photo, faces, SegmenterChoice::kNetwork, person, error)) << error;
  cv::imwrite(test::TestOutputDir() + "/two_people_network.png", person.mask);
  const cv::Rect halves[] = {{0, 0, left.photo.cols, photo.rows}, {left.photo.cols, 0, rightPhoto.cols, photo.rows}};
  // Each half is scored alone so one good person can't hide the other: with equal areas, 1.0 and
  // 0.92 would make 0.96 together and pass.
  for (const cv::Rect& half : halves) {
    EXPECT_GT(test::MaskIoU(person.mask(half), truth(half)), 0.95) << "the person at x " << half.x;
  }
}

}  // namespace
}  // namespace vesk::host::vision
