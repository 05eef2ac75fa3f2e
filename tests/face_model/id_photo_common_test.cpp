/*
 * Checks the 277-point list that IDPhotoCommon builds from 106 landmarks, along with its segment
 * helpers and makeup tables. ExtendsFacePoints returns a reference to one shared list that the
 * next call rebuilds, so a test that needs an earlier result must hold a copy. The landmarks fill
 * the first 106 places in pixels from the lower left corner, and derived points follow. Expected
 * values are recomputed here with a few small helpers, and separate tests cover the correction for
 * a face turned sideways.
 */
#include "face_model/id_photo_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "algorithms/extension_methold_geometry.h"
#include "face_fixtures.h"

namespace {

using VeskEditEngine::IDPhoto::IDPhotoCommon;
using vesk::Vector2;
using Points = std::vector<Vector2>;

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) / 2.0f; }
Vector2 Mid3(Vector2 a, Vector2 b, Vector2 c) { return (a + b + c) / 3.0f; }
// A weight above 1 goes past b: from 0 to 10 with 1.65 gives 16.5.
Vector2 Lerp(Vector2 a, Vector2 b, float w) { return a + (b - a) * w; }
// Continues from a through b for a further distance d: (0, 0), (3, 4) and 5 give (6, 8). The
// points must differ, since their distance is the divisor.
Vector2 Push(Vector2 a, Vector2 b, float d) { return b + (b - a) * (d / Vector2::Distance(a, b)); }

// The portrait's landmarks as the reshaping stage hands them over: normalised, y down.
Points Normalised(const Points& face) {
  Points out;
  // Undoes the fixture's centring and flips y: a point 128 above the centre becomes 1 - (0.25 +
  // 0.5) = 0.25.
  for (Vector2 p : face) out.emplace_back(p.x / 512 + 0.5f, 1 - (p.y / 512 + 0.5f));
  return out;
}

TEST(ExtendsFacePoints, ConvertsTheLandmarksIntoPixelsFromTheLowerLeftCorner) {
  Points points(106, Vector2(0.5f, 0.5f));
  // In mode 0 the input is normalised with y down: 0.25 * 1000 = 250, and (1 - 0.25) * 800 = 600.
  points[7] = {0.25f, 0.25f};
  const Points& E = IDPhotoCommon::ExtendsFacePoints(points, {1000, 800}, 0, false);
  EXPECT_EQ(E.size(), 277u);
  EXPECT_EQ(E[7], Vector2(250, 600));
  EXPECT_EQ(&E, &IDPhotoCommon::extendPoints) << "the shared list itself";

  Points centred(106, Vector2(0, 0));
  centred[7] = {-100, 30};
  // In mode 1 the input is in pixels from the centre with y up, so half the size is added: -100 +
  // 500 = 400 and 30 + 400 = 430. The call refills the list E refers to, so E is not read after
  // this.
  const Points& F = IDPhotoCommon::ExtendsFacePoints(centred, {1000, 800}, 1, false);
  EXPECT_EQ(F[7], Vector2(400, 430));
  EXPECT_EQ(F[0], Vector2(500, 400));
}

TEST(ExtendsFacePoints, FillsEveryFamilyInItsPlace) {
  const Points landmarks = Normalised(face_test::PortraitLandmarks());
  // With a reference here, the second call would refill E as well, and the comparison below would
  // match a list with itself.
  const Points E = IDPhotoCommon::ExtendsFacePoints(landmarks, {512, 512}, 0, false);  // a copy
  ASSERT_EQ(E.size(), 277u);
  const Points again = IDPhotoCommon::ExtendsFacePoints(landmarks, {512, 512}, 0, false);
  EXPECT_EQ(again, E) << "every call starts from empty lists";
  const struct {
    const Points& list;
    size_t size;
  } families[] = {{IDPhotoCommon::extendPoints_mp, 10},   {IDPhotoCommon::extendPoints_np, 15},
                  {IDPhotoCommon::extendPoints_elp, 9},   {IDPhotoCommon::extendPoints_erp, 9},
                  {IDPhotoCommon::extendPoints_fhp, 6},   {IDPhotoCommon::extendPoints_fcp, 2},
                  {IDPhotoCommon::extendPoints_fpp, 38},  {IDPhotoCommon::extendPoints_epe, 32},
                  {IDPhotoCommon::extendPoints_eebp, 16}, {IDPhotoCommon::extendPoints_embep, 18},
                  {IDPhotoCommon::extendPoints_epv2, 4}};
  for (const auto& family : families) EXPECT_EQ(family.list.size(), family.size);

  // The landmarks as converted, before the turn correction moves a contour half.
  Points P;
  for (Vector2 p : landmarks) P.emplace_back(512 * p.x, (1 - p.y) * 512);
  // The turn correction moves only contour landmarks, 0 to 32, so the rest must equal the plain
  // conversion.
  for (int i = 33; i < 106; ++i) EXPECT_EQ(E[i], P[i]);
  const Vector2 w = (P[79] - P[78]) * 3.0f;
  const float nose = Vector2::Distance(P[43], P[49]);
  // Unit vector up the nose from 46 to 43. It carries the forehead rows upward by multiples of the
  // nose length, while w shifts them sideways.
  const Vector2 up = (P[43] - P[46]) / Vector2::Distance(P[43], P[46]);
  using VeskEditEngine::Common::ExtensionMethold::DistanceOfSegDist;
  const float d1 = DistanceOfSegDist(P[48], P[49], P[45]);
  // Rows that need a contour landmark take it from P, because the one in E may already have been
  // shifted. Rows written with E, such as 195 or 276, check a point against others of the same
  // result. Row 257 multiplies two weights, 0.35 * 0.6 = 0.21 of the way from 93 to 16.
  const struct {
    int index;
    Vector2 want;
  } rows[] = {
      {106, P[46] + up * (1.59f * nose) + w * 0.91f},
      {109, P[46] + up * (2.3f * nose) - w * 0.71f},
      {110, P[46] + up * (2.37f * nose)},
      {111, Mid(P[37], P[38])},
      {112, Mid(P[52], P[1])},
      {117, Lerp(P[74], Mid(P[52], P[57]), 1.65f)},
      {129, Lerp(P[77], P[63], 1.65f)},
      {130, Push(P[31], P[43], d1)},
      {136, Mid3(P[80], P[82], P[46])},
      {144, Lerp(P[90], P[83], 0.6f)},
      {145, Mid3(P[96], P[85], P[97])},
      {147, Mid(P[87], P[98])},
      {152, IDPhotoCommon::CrossPoint(P[103], P[92], P[94], P[101])},
      {155, Mid3(P[3], P[6], P[45])},
      {156, Mid3(P[29], P[26], P[45])},
      {195, Mid(E[113], E[114])},
      {199, Mid(P[52], P[53])},
      {210, Mid(E[120], IDPhotoCommon::extendPoints_epv2[1])},
      {219, Mid(E[126], E[121])},
      {226, Mid(P[63], P[58])},
      {227, Mid(P[33], P[34])},
      {242, Mid(P[69], P[68])},
      {243, Lerp(P[46], P[80], 1.4f)},
      {254, Lerp(P[90], P[23], 0.35f)},
      {257, Lerp(P[93], P[16], 0.35f * 0.6f)},
      {260, Lerp(P[84], P[9], 0.35f)},
      {261, Lerp(P[55], P[67], 0.5f)},
      {264, Lerp(P[58], P[79], 0.6f)},
      {265, Mid(E[254], E[255])},
      {270, Mid(E[259], E[260])},
      {271, Mid(E[243], E[244])},
      {276, Mid(E[246], E[254])},
  };
  for (const auto& row : rows) {
    EXPECT_NEAR(E[row.index].x, row.want.x, 2e-3) << "point " << row.index;
    EXPECT_NEAR(E[row.index].y, row.want.y, 2e-3) << "point " << row.index;
  }
  // CrossPoint answers (0, 0) when there is no crossing, and row 152 would then match on zeros
  // alone.
  EXPECT_NE(E[152], Vector2()) << "the lip segments cross on a real mouth";
}

TEST(ExtendsFacePoints, AFrontalFaceGetsNoTurnCorrection) {
  const Points face = face_test::CanonicalLandmarks();
  const Points& E = IDPhotoCommon::ExtendsFacePoints(face, {512, 512}, 1, false);
  // The rim lies outside the contour: each contour point is pushed away from landmark 46 by 0.7 of
  // the pupil distance. Rim points 157 to 189 belong to contour points 0 to 32, and 190 to 194 to
  // forehead points 106 to 110.
  const float e = 0.7f * Vector2::Distance(E[77], E[74]);
  for (int i = 0; i <= 32; ++i) {
    EXPECT_NEAR(E[i].x, 256 + face[i].x, 1e-3) << i;
    EXPECT_NEAR(E[i].y, 256 + face[i].y, 1e-3) << i;
    const Vector2 rim = Push(E[46], E[i], e);
    EXPECT_NEAR(E[157 + i].x, rim.x, 1e-3) << "rim " << i;
    EXPECT_NEAR(E[157 + i].y, rim.y, 1e-3) << "rim " << i;
  }
  for (int f = 0; f < 5; ++f) {
    const Vector2 rim = Push(E[46], E[106 + f], e);
    EXPECT_NEAR(E[190 + f].x, rim.x, 1e-3) << "forehead rim " << f;
  }
}

// A face turned to one side has one pupil nearer the nose bridge: the contour half on the
// other side, and its rim, move by one offset.
TEST(ExtendsFacePoints, ATurnedFaceShiftsTheFarContourHalf) {
  for (int pupil : {74, 77}) {
    Points face = face_test::CanonicalLandmarks();
    // The canonical midline is x = 0, so scaling x brings one pupil closer to it and leaves its
    // height alone.
    face[pupil].x *= 0.8f;  // nearer the midline
    Points plain = face;
    const Points E = IDPhotoCommon::ExtendsFacePoints(face, {512, 512}, 1, false);
    const bool left = pupil == 74;
    // Landmark 16 ends both halves, so it moves whichever pupil is nearer.
    const int first = left ? 0 : 16, last = left ? 16 : 32;
    // Measured at one end of the half and then required of each landmark in it, which shows the
    // half moves as one piece.
    const Vector2 offset = E[first] - (Vector2(256, 256) + face[first]);
    // n is d turned a quarter clockwise: (1, 0) becomes (0, -1). Adding or subtracting d therefore
    // gives a slanted downward direction, towards the right or the left.
    const Vector2 d = E[77] - E[74], n(d.y, -d.x);
    const float dl = Vector2::Distance(E[74], E[43]), dr = Vector2::Distance(E[77], E[43]);
    // Zero for equal distances and growing as the face turns: pupils 40 and 50 away from landmark
    // 43 give 1 - 40 / 50 = 0.2.
    const float k = left ? 1 - dl / dr : 1 - dr / dl;
    const Vector2 direction = left ? n - d : n + d;
    EXPECT_NEAR(offset.magnitude(), k * 37 * 0.0042f * direction.magnitude(), 1e-3) << pupil;
    // The cross product is zero when the offset and the direction lie along one line; the length
    // was checked just above.
    EXPECT_NEAR(face_test::Cross({0, 0}, offset, direction), 0, 1e-3) << "along " << (left ? "n - d" : "n + d");
    for (int i = 0; i <= 32; ++i) {
      const Vector2 moved = E[i] - (Vector2(256, 256) + face[i]);
      const Vector2 want = i >= first && i <= last ? offset : Vector2();
      EXPECT_NEAR(moved.x, want.x, 1e-3) << pupil << " contour " << i;
      EXPECT_NEAR(moved.y, want.y, 1e-3) << pupil << " contour " << i;
    }
    const float e = 0.7f * Vector2::Distance(E[77], E[74]);
    // The rim is expected where the unshifted contour would put it, plus the offset. Pushing out
    // from the shifted contour would give a slightly different point.
    const Vector2 rimMoved = E[157 + first] - Push(E[46], Vector2(256, 256) + face[first], e);
    EXPECT_NEAR(rimMoved.x, offset.x, 1e-3);
    EXPECT_NEAR(rimMoved.y, offset.y, 1e-3);
  }
}

TEST(ExtendsFacePoints, CoincidentLandmarksStayFiniteAndShortListsAreRefused) {
  Points nose = Normalised(face_test::PortraitLandmarks());
  nose[45] = nose[49];  // a nose line of no length
  // The first list puts all landmarks on one spot, so distances that serve as divisors become
  // zero; an unguarded division would leave NaN or infinity in the result.
  for (const Points& face : {Points(106, Vector2(0.5f, 0.5f)), nose}) {
    const Points& E = IDPhotoCommon::ExtendsFacePoints(face, {512, 512}, 0, false);
    ASSERT_EQ(E.size(), 277u);
    for (Vector2 p : E) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  EXPECT_THROW(IDPhotoCommon::ExtendsFacePoints(Points(105), {10, 10}, 0, false), std::invalid_argument);
}

TEST(IDPhotoCommon, CrossPointOfSegments) {
  // (0, 0) stands for no crossing, so the rows with a real one have it elsewhere. In the fourth
  // row the second segment rises from (1, -1) to (3, 1) and meets y = 0 at x = 2.
  const struct {
    Vector2 a, b, c, d, want;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}},
      {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {0, 0}},     // c, d on one side of a-b
      {{0, 0}, {4, 0}, {1, 1}, {1, 3}, {0, 0}},     // c-d does not reach a-b
      {{0, 0}, {4, 0}, {1, -1}, {3, 1}, {2, 0}},
      {{0, 0}, {4, 0}, {0, 0}, {0, 3}, {0, 0}},     // touching at an end is no crossing
  };
  for (const auto& c : cases) EXPECT_EQ(IDPhotoCommon::CrossPoint(c.a, c.b, c.c, c.d), c.want);
}

TEST(IDPhotoCommon, PointsAlongSegmentsAndCentres) {
  // The distance counts from the first point: (3, 4) has length 5, so 10 along it adds (6, 8) to
  // (1, 1). A segment too short to have a direction returns its start.
  EXPECT_EQ(IDPhotoCommon::PointAtSegDirection({1, 1}, {4, 5}, 10), Vector2(7, 9));
  EXPECT_EQ(IDPhotoCommon::PointAtSegDirection({1, 1}, {1, 1.000001f}, 10), Vector2(1, 1)) << "no direction";
  EXPECT_EQ(IDPhotoCommon::CenterOfPoints({0, 0}, {2, 4}), Vector2(1, 2));
  EXPECT_EQ(IDPhotoCommon::CenterOfPoints({0, 0}, {3, 0}, {0, 3}), Vector2(1, 1));
  EXPECT_EQ(IDPhotoCommon::CenterOfPoints({0, 0}, {4, 0}, {4, 4}, {0, 4}), Vector2(2, 2));
}

TEST(IDPhotoCommon, MakeupTablesAndOpacity) {
  // Types 1 and 4 share a rectangle, 5 and 9 use the unit one, and 10 and 0 yield zeros.
  const struct {
    int type;
    vesk::Vector4 crop;
  } crops[] = {{1, {719, 1329, 1524, 688}}, {4, {719, 1329, 1524, 688}}, {5, {0, 0, 1, 1}},
               {6, {880, 2100, 1200, 600}}, {7, {719, 1199, 1524, 1524}}, {8, {625, 612, 1755, 2348}},
               {9, {0, 0, 1, 1}},           {10, {0, 0, 0, 0}},           {0, {0, 0, 0, 0}}};
  for (const auto& c : crops) EXPECT_EQ(IDPhotoCommon::GetCropOffsetWithType(c.type), c.crop) << c.type;
  EXPECT_EQ(IDPhotoCommon::GetFullSizeWithType(9), Vector2(1, 1));
  EXPECT_EQ(IDPhotoCommon::GetFullSizeWithType(6), Vector2(3000, 4000));
  // Above the middle value 0.5 the result climbs in a straight line from 0.6 to 1, so 0.75 gives
  // 0.6 + 0.4 * 0.5 = 0.8. At 0.25 it is slightly less than half of 0.6, and the tolerance of 1e-4
  // is tight enough to tell 0.2994 from 0.3.
  EXPECT_NEAR(IDPhotoCommon::ComputeMakeupRealOpacity(0.6f, 0.5f, 0.25f), 0.2994f, 1e-4);
  EXPECT_NEAR(IDPhotoCommon::ComputeMakeupRealOpacity(0.6f, 0.5f, 0.75f), 0.8f, 1e-6);
  EXPECT_NEAR(IDPhotoCommon::ComputeMakeupRealOpacity(0.6f, 0.5f, 1.0f), 1.0f, 1e-6);
  EXPECT_EQ(IDPhotoCommon::ComputeMakeupRealOpacity(0.6f, 0.5f, 0.0f), 0.0f);
}

}  // namespace
