#include "vision/landmark_mapping.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "synthetic_face.h"

namespace vesk::host::vision {
namespace {

using test::Mirror106;
using test::Mirror68;
using test::SyntheticFace68;

// Points dlib gives that the engine takes over unchanged: {engine index, dlib index}.
TEST(LandmarkMapping, CopiesDetectorPointsIntoTheEngineOrder) {
  const Landmarks68 p = SyntheticFace68({200, 200}, 80, 3.0f);
  const Landmarks106 L = MapLandmarks68To106(p);
  const std::vector<std::pair<int, int>> copied = {
      {0, 0},   {16, 8},  {32, 16},                                  // contour ends and chin
      {33, 17}, {37, 21}, {38, 22}, {42, 26},                        // brow upper edges
      {43, 27}, {46, 30}, {47, 31}, {49, 33}, {51, 35},              // nose
      {52, 36}, {53, 37}, {54, 38}, {55, 39}, {56, 40}, {57, 41},    // left eye
      {58, 42}, {59, 43}, {60, 44}, {61, 45}, {62, 46}, {63, 47},    // right eye
      {84, 48}, {87, 51}, {90, 54}, {93, 57}, {95, 59},              // outer lips
      {96, 60}, {98, 62}, {100, 64}, {102, 66}, {103, 67},           // inner lips
  };
  for (const auto& [engine, dlib] : copied) {
    EXPECT_EQ(L[engine], p[dlib]) << "L[" << engine << "] from dlib " << dlib;
  }
  EXPECT_EQ(L[104], L[74]);
  EXPECT_EQ(L[105], L[77]);
}

// Mirroring the face and then mapping equals mapping and then mirroring: every left
// group is built exactly as its right partner, so no side is swapped or reordered.
TEST(LandmarkMapping, TreatsBothSidesAlike) {
  const Landmarks68 p = SyntheticFace68({200, 200}, 80, 4.0f);  // skewed: not symmetric
  const auto m68 = Mirror68();
  const auto m106 = Mirror106();
  Landmarks68 mirrored;
  for (int i = 0; i < kDetectorPointCount; ++i) mirrored[m68[i]] = {400.0f - p[i].x, p[i].y};
  const Landmarks106 a = MapLandmarks68To106(p);
  const Landmarks106 b = MapLandmarks68To106(mirrored);
  for (int i = 0; i < kLandmarkCount; ++i) {
    const cv::Point2f expected(400.0f - a[i].x, a[i].y);
    EXPECT_NEAR(b[m106[i]].x, expected.x, 1e-3) << "landmark " << i;
    EXPECT_NEAR(b[m106[i]].y, expected.y, 1e-3) << "landmark " << i;
  }
}

TEST(LandmarkMapping, ResamplesTheContourEvenlyWithTheChinInTheMiddle) {
  const Landmarks68 p = SyntheticFace68({200, 200}, 80);
  const Landmarks106 L = MapLandmarks68To106(p);
  for (int half = 0; half < 2; ++half) {
    const int first = half * 16;
    const float step = static_cast<float>(cv::norm(L[first + 1] - L[first]));
    for (int i = first + 1; i < first + 16; ++i) {
      EXPECT_NEAR(cv::norm(L[i + 1] - L[i]), step, 0.05 * step) << "contour step " << i;
    }
  }
  // Every point lies on the detector's jaw line.
  for (int i = 0; i <= 32; ++i) {
    double nearest = 1e9;
    for (int k = 0; k < 16; ++k) {
      const cv::Point2f a = p[k], d = p[k + 1] - p[k];
      const float t = std::clamp((L[i] - a).dot(d) / d.dot(d), 0.0f, 1.0f);
      nearest = std::min(nearest, cv::norm(L[i] - (a + d * t)));
    }
    EXPECT_LT(nearest, 1e-3) << "contour point " << i;
  }
}

TEST(LandmarkMapping, SynthesisedPointsSitWhereTheFeaturesAre) {
  const Landmarks68 p = SyntheticFace68({200, 200}, 80);
  const Landmarks106 L = MapLandmarks68To106(p);
  // Lower brow edges lie below the upper edge and above the eyes, inside the brow's span.
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f left = L[64 + k], right = L[68 + k];
    EXPECT_GT(left.y, p[17 + k].y) << k;
    EXPECT_LT(left.y, p[37].y) << k;
    EXPECT_GT(right.y, p[22 + k].y) << k;
    EXPECT_LT(right.y, p[43].y) << k;
  }
  EXPECT_LT(L[64].x, L[67].x);  // left lower edge outer -> inner: towards the middle
  EXPECT_LT(L[68].x, L[71].x);  // right lower edge inner -> outer: away from the middle
  // Thinner at the outer ends than in the middle.
  EXPECT_LT(L[64].y - p[17].y, L[66].y - p[19].y);
  // Lid centres: on the lids, beyond the lid points (the lid's apex), pupils between.
  EXPECT_LT(L[72].y, std::min(L[53].y, L[54].y));
  EXPECT_GT(L[73].y, std::max(L[56].y, L[57].y));
  EXPECT_NEAR(L[72].x, L[74].x, 0.5);
  EXPECT_GT(L[74].y, L[72].y);
  EXPECT_LT(L[74].y, L[73].y);
  // Nose sides: left ones left of the bridge, right ones right, going down the nose.
  for (int i : {78, 80, 82}) EXPECT_LT(L[i].x, L[45].x) << i;
  for (int i : {79, 81, 83}) EXPECT_GT(L[i].x, L[45].x) << i;
  EXPECT_LT(L[80].y, L[82].y);
  EXPECT_LT(L[81].y, L[83].y);
  EXPECT_LT(L[78].y, L[80].y);
}

}  // namespace
}  // namespace vesk::host::vision
