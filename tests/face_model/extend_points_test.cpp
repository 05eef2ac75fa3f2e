/*
 * Checks CalExtendPoints, which derives 612 extended points from a face's 106 landmarks. Since the
 * position in the list decides which mesh vertex a point becomes, the tests recompute chosen
 * points from the landmarks and compare them by index: single points, rows along segments, the
 * forehead arc, and the outward-pushed contour and lips. The rest cover nearly closed mouths and
 * eyes, the upright face as a special case, and input that is refused. Most tests run on two real
 * faces, so that no rule holds by the chance of one shape.
 */
#include "face_model/extend_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "face_fixtures.h"
#include "face_model/vesk_face_feature.h"

namespace {

using face_test::Points;
using vesk::Vector2;

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

// Distance of p from the line through a and b.
float LineDistance(Vector2 p, Vector2 a, Vector2 b) {
  // The cross product is twice the area of triangle a, b, p, so dividing it by the base gives the
  // height. a and b must differ.
  return static_cast<float>(std::fabs(face_test::Cross(a, b, p)) / Vector2::Distance(a, b));
}

std::vector<Points> RealFaces() {
  return {face_test::PortraitLandmarks(0), face_test::PortraitLandmarks(1)};
}

TEST(CalExtendPoints, AlwaysGives612FinitePoints) {
  std::vector<Points> faces = RealFaces();
  faces.push_back(face_test::CanonicalLandmarks());  // exactly upright: vertical nose axis
  faces.push_back(face_test::Turned(faces[0], {0, 0}, 30));
  faces.push_back(face_test::Turned(faces[0], {0, 0}, -90));  // contour line vertical
  Points tiny, huge;
  // The same face at a twentieth and at twenty times its size, to show that the construction does
  // not depend on the scale of the landmarks.
  for (Vector2 p : faces[0]) tiny.push_back(p * 0.05f), huge.push_back(p * 20.0f);
  faces.push_back(tiny);
  faces.push_back(huge);
  for (size_t k = 0; k < faces.size(); ++k) {
    VeskEditEngine::VeskFaceFeature feature;
    feature.OrgPoints = faces[k];
    feature.ExtentionFaceMaskPoints1.assign(3, Vector2(1, 1));  // emptied first
    ASSERT_TRUE(VeskEditEngine::CalExtendPoints(feature)) << "face " << k;
    ASSERT_EQ(feature.ExtentionFaceMaskPoints1.size(), 612u) << "face " << k;
    for (Vector2 p : feature.ExtentionFaceMaskPoints1) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(feature.OrgPoints, faces[k]) << "the landmarks are left as they are";
  }
}

// Points whose place the construction fixes exactly, by index: the order is the mesh's.
TEST(CalExtendPoints, PlacesEachPointAtItsIndex) {
  using Rule = std::function<Vector2(const Points&)>;
  // The rule recomputes the place from the landmarks alone, without using other extended points.
  struct Row {
    int index;
    Rule expected;
  };
  // Rule for a point that is an unchanged copy of landmark i.
  auto L = [](int i) { return Rule([i](const Points& l) { return l[i]; }); };
  // From 563 on the list ends in copies of landmarks: 563 to 594 hold 0 to 31, 595 to 603 hold 43
  // to 51, 604 to 609 hold 78 to 83, then 104 and 105. The rows name the ends of these blocks, so
  // a block that is one point short or long shows up. Landmark 32 is not among them.
  const Row rows[] = {
      {110, [](const Points& l) { return Mid(l[44], l[45]); }},
      {324, L(84)}, {333, L(86)}, {340, L(88)}, {349, L(90)}, {358, L(92)}, {367, L(94)},  // outer lip starts
      {376, L(96)}, {385, L(98)}, {394, L(100)}, {403, L(102)},                         // inner lip starts
      {412, L(33)}, {437, L(42)},
      {413, [](const Points& l) { return l[37] + (l[35] - l[65]) * 0.1f; }},
      {425, [](const Points& l) { return l[67] - (l[35] - l[65]) * 0.1f; }},
      {438, [](const Points& l) { return l[38] + (l[40] - l[70]) * 0.1f; }},
      {462, [](const Points& l) { return l[78] * 0.7f + l[67] * 0.3f; }},
      {463, [](const Points& l) { return l[52] * 0.6f + l[33] * 0.4f; }},
      {478, [](const Points& l) { return l[79] * 0.7f + l[68] * 0.3f; }},
      {479, [](const Points& l) { return l[61] * 0.6f + l[42] * 0.4f; }},
      {494, [](const Points& l) { return l[52] + (l[72] - l[73]) * 0.02f; }},
      {510, [](const Points& l) { return l[55] - (l[72] - l[73]) * 0.02f; }},
      {526, [](const Points& l) { return l[61] + (l[75] - l[76]) * 0.02f; }},
      {542, [](const Points& l) { return l[58] - (l[75] - l[76]) * 0.02f; }},
      {558, [](const Points& l) { return Mid(l[45], l[46]); }},
      {559, [](const Points& l) { return Mid(Mid(l[45], l[46]), l[80]); }},
      {562, [](const Points& l) { return Mid(l[46], l[83]); }},
      {563, L(0)}, {579, L(16)}, {594, L(31)}, {595, L(43)}, {603, L(51)}, {604, L(78)}, {609, L(83)},
      {610, L(104)}, {611, L(105)},
  };
  for (const Points& face : RealFaces()) {
    const Points E = face_test::Extended(face);
    for (const Row& row : rows) {
      const Vector2 want = row.expected(face);
      EXPECT_NEAR(E[row.index].x, want.x, 1e-3) << "point " << row.index;
      EXPECT_NEAR(E[row.index].y, want.y, 1e-3) << "point " << row.index;
    }
  }
}

// Rows of points made along one segment (CreatDeltaPoint) lie on it, in the listed ranges.
TEST(CalExtendPoints, FansRunAlongTheirSegments) {
  // The checks per fan are that the whole range lies on its line and that the next index does not,
  // which pins down where the range ends.
  struct Fan {
    int first, count, start, end;  // start, end: landmark, or -1 - j for extended point j
    bool toMid = false;
    int endB = -1;  // with toMid: the end is the middle of landmarks `end` and `endB`
  };
  // A count is the number of points appended to the list, not the spacing count of the call that
  // made them. The fan from 95 covers 95 to 110, and its last point is the middle of landmarks 44
  // and 45 itself.
  const Fan fans[] = {
      {57, 5, -1 - 16, 33},     {71, 9, 1, 52},   {80, 15, 2, 44},  {95, 16, 3, 44, true, 45},  // and the middle itself
      {111, 15, 4, 45},         {126, 13, 5, 80}, {139, 13, 6, 82}, {152, 15, 7, 49},
      {167, 11, 8, 84, true, 47}, {178, 7, 9, 84},
      {185, 5, -1 - 1, 42},     {199, 9, 31, 61}, {208, 15, 30, 44}, {223, 15, 29, 44, true, 45},
      {238, 15, 28, 45},        {253, 13, 27, 81}, {266, 13, 26, 83}, {279, 15, 25, 49},
      {294, 11, 24, 100, true, 51}, {305, 7, 23, 100},
      {17, 5, -1 - 12, -1 - 5},
  };
  for (const Points& face : RealFaces()) {
    const Points E = face_test::Extended(face);
    // Undoes the coding of the ends: -1 - 16 is stored as -17 and gives extended point 16. The
    // extra 1 keeps extended point 0 apart from landmark 0.
    auto at = [&](int i) { return i >= 0 ? face[i] : E[-1 - i]; };
    for (const Fan& fan : fans) {
      const Vector2 a = at(fan.start), b = fan.toMid ? Mid(face[fan.end], face[fan.endB]) : at(fan.end);
      // The tolerance grows with the segment, so faces of different size are held to the same
      // relative precision.
      for (int j = fan.first; j < fan.first + fan.count; ++j)
        EXPECT_LT(LineDistance(E[j], a, b), 1e-3f * Vector2::Distance(a, b)) << "fan from " << fan.first << ", point " << j;
      // The point before and after the range belong elsewhere.
      EXPECT_GT(LineDistance(E[fan.first + fan.count], a, b), 1e-2f) << "fan from " << fan.first;
    }
  }
}

// Extended point 0 is the top of the arc. Points 1 to 8 climb towards it from the side of landmark
// 32, and points 16 down to 9 from the side of landmark 0.
TEST(CalExtendPoints, ForeheadArcRisesOnTheNoseAxisSideOfTheContourLine) {
  constexpr float kRatios[] = {0.02f, 0.05f, 0.085f, 0.135f, 0.21f, 0.35f, 0.55f, 0.75f};
  for (const Points& face : RealFaces()) {
    const Points E = face_test::Extended(face);
    EXPECT_LT(LineDistance(E[0], face[43], face[49]), 1e-3f) << "the top sits on the nose axis";
    // Together with the check above, this puts the top beyond landmark 43, seen from 49, and not
    // between the two.
    EXPECT_GT(Vector2::Distance(E[0], face[49]), Vector2::Distance(face[43], face[49]));
    const float height = LineDistance(E[0], face[0], face[32]);
    for (int i = 0; i < 8; ++i) {
      // The height rises fast and then levels off: ratio 0.02 gives 1 - 2^-0.2, about 13 % of the
      // full height, 0.135 about 61 % and 0.75 over 99 %.
      const float h = height * (1 - std::pow(2.0f, -10 * kRatios[i]));
      EXPECT_NEAR(LineDistance(E[1 + i], face[0], face[32]), h, 1e-2) << "pass 1, ratio " << kRatios[i];
      EXPECT_NEAR(LineDistance(E[16 - i], face[0], face[32]), h, 1e-2) << "pass 2, ratio " << kRatios[i];
      // Same side of the contour line as the top, each pass on its own side of the axis.
      EXPECT_GT(face_test::Cross(face[0], face[32], E[1 + i]) * face_test::Cross(face[0], face[32], E[0]), 0);
      // Pass 1 must stay nearer to landmark 32 and pass 2 nearer to landmark 0. The heights alone
      // could not tell the two passes apart, as they are equal.
      EXPECT_LT(Vector2::Distance(E[1 + i], face[32]), Vector2::Distance(E[1 + i], face[0]));
      EXPECT_LT(Vector2::Distance(E[16 - i], face[0]), Vector2::Distance(E[16 - i], face[32]));
    }
  }
}

TEST(CalExtendPoints, PushesTheContourAndTheLipsOutward) {
  struct Rim {
    int outer, inner;
    float weight;
  };
  // In output order, for extended points 312 to 323. The landmark is the weighted mean of the
  // inner one and the new point, so the new point lies weight / (1 - weight) of the gap further
  // out: the full gap again for 0.5, two thirds of it for 0.4.
  constexpr Rim kLipRim[] = {{85, 97, 0.5f},  {86, 98, 0.4f},  {87, 98, 0.55f}, {88, 98, 0.4f},
                             {89, 99, 0.5f},  {95, 103, 0.4f}, {94, 102, 0.3f}, {94, 103, 0.4f},
                             {93, 102, 0.4f}, {92, 101, 0.4f}, {92, 102, 0.3f}, {91, 101, 0.4f}};
  for (const Points& face : RealFaces()) {
    const Points E = face_test::Extended(face);
    // With landmarks 55 and 58 at a distance of 100, each contour point moves by 20.
    const float push = 0.2f * Vector2::Distance(face[55], face[58]);
    for (int i = 0; i <= 32; ++i) {
      EXPECT_NEAR(Vector2::Distance(E[24 + i], face[i]), push, 1e-3) << "contour " << i;
      // The distance from landmark 46 can grow by the full push only if the point moved straight
      // away from 46, so this fixes the direction where the check above fixes the length.
      EXPECT_NEAR(Vector2::Distance(E[24 + i], face[46]), Vector2::Distance(face[i], face[46]) + push, 1e-3);
    }
    for (int r = 0; r < 12; ++r) {
      const Rim& rim = kLipRim[r];
      // Mixes the new point back with the inner landmark, which must return the outer landmark.
      // This tests the construction without repeating its division.
      const Vector2 back = face[rim.inner] * rim.weight + E[312 + r] * (1 - rim.weight);
      EXPECT_NEAR(back.x, face[rim.outer].x, 1e-3) << "lip rim " << r;
      EXPECT_NEAR(back.y, face[rim.outer].y, 1e-3) << "lip rim " << r;
    }
  }
}

TEST(CalExtendPoints, ClosesShutMouthsAndEyesOnlyInItsWorkingCopy) {
  Points face = face_test::PortraitLandmarks();
  // Inner lips 2 % of the nose apart, left eye lid opening a tenth of its width.
  const float nose = Vector2::Distance(face[43], face[49]);
  // 200 - i pairs each lower lip landmark with the upper one facing it: 101 with 99, 102 with 98,
  // 103 with 97.
  for (int i : {101, 102, 103}) face[i] = face[200 - i] + Vector2(0, -0.02f * nose);
  // The two lid landmarks go 5 % of the eye's width above and below its middle, which makes the
  // opening 10 %.
  face[72] = Mid(face[52], face[55]) + Vector2(0, 0.05f * Vector2::Distance(face[52], face[55]));
  face[73] = Mid(face[52], face[55]) - Vector2(0, 0.05f * Vector2::Distance(face[52], face[55]));
  VeskEditEngine::VeskFaceFeature feature;
  feature.OrgPoints = face;
  ASSERT_TRUE(VeskEditEngine::CalExtendPoints(feature));
  const Points& E = feature.ExtentionFaceMaskPoints1;
  // The closing must not reach the caller's landmarks.
  EXPECT_EQ(feature.OrgPoints, face);
  // Upper inner lip (from 98 towards 100) now runs on the lower one (from 102 back).
  EXPECT_NEAR(Vector2::Distance(E[385], E[403]), 0.0014f, 1e-3);
  // The upper lid curve's middle point (starts at 72) lies on the lower one's (starts at 73).
  EXPECT_LT(Vector2::Distance(E[502], E[518]), 0.05f * Vector2::Distance(face[52], face[55]));
  // The same portrait without the changes is the control: its lid curves stay well apart, so the
  // closeness above comes from the closing and not from how the curves are built.
  const Points open = face_test::Extended(face_test::PortraitLandmarks());
  EXPECT_GT(Vector2::Distance(open[502], open[518]), 0.2f * Vector2::Distance(face[52], face[55]));
}

// An exactly upright face has an infinitely steep nose axis: the points come from a turned
// frame and must match what a slightly tilted copy of the face gives.
TEST(CalExtendPoints, UprightFacesMatchANearlyUprightCopy) {
  const Points upright = face_test::CanonicalLandmarks();
  // Guards the fixture: if these x values differed at all, the nose axis would have a finite slope
  // and the test would miss its case.
  ASSERT_EQ(upright[43].x, upright[49].x);
  const Points E = face_test::Extended(upright);
  const Points tilted = face_test::Extended(face_test::Turned(upright, {0, 0}, 0.5));
  // Turning the result back by the same angle puts both sets in one frame, so they can be compared
  // point by point.
  const Points back = face_test::Turned(tilted, {0, 0}, -0.5);
  for (size_t j = 0; j < E.size(); ++j) EXPECT_LT(Vector2::Distance(E[j], back[j]), 2e-3f) << "point " << j;
}

TEST(CalExtendPoints, DegenerateDetectionsAreReportedNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With all landmarks in one place every length used in the construction is zero.
  Points same(106, Vector2(3, 4));
  Points withNaN = face_test::PortraitLandmarks();
  // One bad landmark out of 106 is enough to make the call return false.
  withNaN[20] = {nan, 0};
  for (const Points& face : {same, withNaN}) {
    VeskEditEngine::VeskFaceFeature feature;
    feature.OrgPoints = face;
    EXPECT_FALSE(VeskEditEngine::CalExtendPoints(feature));
  }
  VeskEditEngine::VeskFaceFeature shortFace;
  // Too few landmarks is treated as a caller's error and throws, while a full set with unusable
  // values only returns false.
  shortFace.OrgPoints.assign(100, Vector2(1, 2));
  EXPECT_THROW(VeskEditEngine::CalExtendPoints(shortFace), std::invalid_argument);
}

}  // namespace
