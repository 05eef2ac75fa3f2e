/*
 * Bends a synthetic landmark set in one way per case and expects ImplausibleFace to name the
 * defect, or to return an empty string for a usable face. The second test hands ChooseFace a list
 * with one implausible face and follows the numbering: plausible faces are counted from 1, a
 * refusal is reported by its place among those found, and 0 asks for the largest.
 */
#include "runner/face_choice.h"

#include <gtest/gtest.h>

#include "synthetic_face.h"

namespace vesk::host {
namespace {

const cv::Size kPhoto(600, 800);

TEST(FaceChoice, RefusesWhatIsNotAFace) {
  const auto face = [](float eyes = 60, float degrees = 0, cv::Point2f at = {300, 330}) {
    return fixture::FaceLandmarks(at, eyes, degrees);
  };
  auto upsideDown = face();
  // 660 is twice the eye row of 330, so this mirrors the points about the eye line: y 400 becomes
  // 260 while the eyes stay put.
  for (cv::Point2f& q : upsideDown) q.y = 660 - q.y;  // mouth over the eyes
  auto narrow = face();
  // Contour points 0 to 32 are pulled towards x 300, to 40% of their distance: x 200 becomes 260.
  // The inner features keep their width.
  for (int i = 0; i <= 32; ++i) narrow[static_cast<size_t>(i)].x = 300 + (narrow[static_cast<size_t>(i)].x - 300) * 0.4f;
  auto missing = face();
  missing.resize(80);
  const struct {
    const char* what;
    std::vector<cv::Point2f> points;
    const char* reason;  // empty: a face
  } cases[] = {
      {"upright", face(), ""},
      {"tilted a little", face(60, 20), ""},
      {"small but usable", face(20), ""},
      {"too small", face(10), "too small"},
      {"on its side", face(60, 80), "on its side"},
      {"upside down", upsideDown, "order"},
      {"contour too narrow", narrow, "proportions"},
      {"out of the photo", face(60, 0, {300, 790}), "out of the photo"},
      {"too few points", missing, "106"},
  };
  for (const auto& c : cases) {
    const std::string why = ImplausibleFace(c.points, kPhoto);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(why, "") << c.what;
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << " gave: \"" << why << "\"";
    }
  }
}

TEST(FaceChoice, TakesTheLargestPlausibleFaceOrTheOneAskedFor) {
  const HostFace large = fixture::ToHostFace(fixture::FaceLandmarks({300, 330}, 60), kPhoto);
  const HostFace small = fixture::ToHostFace(fixture::FaceLandmarks({500, 100}, 24), kPhoto);
  HostFace patch = fixture::ToHostFace(fixture::FaceLandmarks({100, 600}, 40, 90), kPhoto);  // a face lying on its side
  // The implausible face sits in the middle, so the second plausible face is the third one found
  // and a count over the raw list would pick the wrong one.
  const std::vector<HostFace> found = {large, patch, small};

  FaceChoice choice;
  std::string error;
  ASSERT_TRUE(ChooseFace(found, kPhoto, 0, choice, error)) << error;
  EXPECT_EQ(choice.face.points, large.points);
  EXPECT_EQ(choice.number, 1);
  EXPECT_EQ(choice.plausible, 2);
  ASSERT_EQ(choice.refused.size(), 1u);
  EXPECT_NE(choice.refused[0].find("face 2 of 3 left out"), std::string::npos) << choice.refused[0];

  ASSERT_TRUE(ChooseFace(found, kPhoto, 2, choice, error)) << error;
  EXPECT_EQ(choice.face.points, small.points) << "the second plausible face, skipping the implausible one";
  // Three faces were found but two are plausible, so 3 is out of range.
  EXPECT_FALSE(ChooseFace(found, kPhoto, 3, choice, error));
  EXPECT_NE(error.find("more faces than the 2"), std::string::npos) << error;
  EXPECT_FALSE(ChooseFace({patch}, kPhoto, 0, choice, error));
  EXPECT_NE(error.find("no usable face"), std::string::npos) << error;
}

}  // namespace
}  // namespace vesk::host
