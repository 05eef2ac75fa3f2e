/*
 * Converts a face's landmarks to pixels and derives the extra points of the reshaping mesh from
 * them by averages, moves along rays and one segment crossing. ExtendsFacePoints drives the work:
 * the Extends methods read the points so far and fill their own static lists, which are then
 * appended to the shared result. Later steps look up points by the index an earlier append gave
 * them, so the order of appends fixes both the layout and what can be read. The turn correction
 * runs last, on the finished list. The crop, size and opacity helpers stand apart and keep no
 * state.
 */
#include "face_model/id_photo_common.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "algorithms/extension_methold_geometry.h"
#include "face_model/face_landmarks.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using vesk::Vector2;

// Twice the signed area of the triangle spanned by u and v; the sign tells on which side of u the
// vector v lies.
float Cross(Vector2 u, Vector2 v) { return u.x * v.y - u.y * v.x; }
float Length(Vector2 a, Vector2 b) { return Vector2::Distance(a, b); }

}  // namespace

Vector2 IDPhotoCommon::CenterOfPoints(Vector2 a, Vector2 b) { return (a + b) / 2.0f; }
Vector2 IDPhotoCommon::CenterOfPoints(Vector2 a, Vector2 b, Vector2 c) { return (a + b + c) / 3.0f; }
Vector2 IDPhotoCommon::CenterOfPoints(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  return (a + b + c + d) / 4.0f;
}

Vector2 IDPhotoCommon::CrossPoint(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  // s1 and s2 are the signed areas of c and d against a-b. A product of 0 means an end point
  // touches the line, which also counts as not crossing.
  const float s1 = Cross(a - c, b - c);
  const float s2 = Cross(a - d, b - d);
  if (s1 * s2 >= 0) return {};  // c and d on the same side of a-b
  const float s3 = Cross(c - a, d - a);
  // The signed area of b against c-d, obtained from the other three without another cross product.
  const float s4 = s3 + s1 - s2;
  if (s3 * s4 >= 0) return {};  // a and b on the same side of c-d
  // s1 and s2 have opposite signs here, so the divisor is not 0. Example: a (0,0), b (4,0), c
  // (1,-1), d (1,1) give s1 = -4, s2 = 4, s3 = 2, so t = 2 / 8 and the result is (1,0).
  const float t = s3 / (s2 - s1);
  return a + (b - a) * t;
}

Vector2 IDPhotoCommon::PointAtSegDirection(Vector2 sp, Vector2 ep, float distance) {
  const float length = Length(sp, ep);
  const Vector2 dir = length <= 0.00001f ? Vector2() : (ep - sp) / length;
  // The distance is not clamped to the segment: more than its length goes past ep, which Lerp and
  // Push rely on. Without a direction the result is sp.
  return sp + dir * distance;
}

namespace {

Vector2 Mid(Vector2 a, Vector2 b) { return IDPhotoCommon::CenterOfPoints(a, b); }
Vector2 Mid3(Vector2 a, Vector2 b, Vector2 c) { return IDPhotoCommon::CenterOfPoints(a, b, c); }
// a + w (b - a); beyond b for w > 1.
Vector2 Lerp(Vector2 a, Vector2 b, float w) { return IDPhotoCommon::PointAtSegDirection(a, b, w * Length(a, b)); }
// b moved a further d along the direction from a to b.
Vector2 Push(Vector2 a, Vector2 b, float d) {
  return IDPhotoCommon::PointAtSegDirection(a, b, Length(a, b) + d);
}

}  // namespace

// Points between the outer and inner lip contours: five along the upper lip, then five along the
// lower, both starting at the corner of 96. They become 145..154, so the crossing of 103-92 with
// 94-101 is point 152.
void IDPhotoCommon::ExtendsMouthPoints(const PointList& P) {
  auto& out = extendPoints_mp;
  out.push_back(Mid3(P[96], P[85], P[97]));
  out.push_back(Mid3(P[97], P[86], P[98]));
  out.push_back(Mid(P[87], P[98]));
  out.push_back(Mid3(P[98], P[88], P[99]));
  out.push_back(Mid3(P[99], P[89], P[100]));
  out.push_back(Mid3(P[96], P[95], P[103]));
  out.push_back(Mid3(P[94], P[103], P[102]));
  out.push_back(CrossPoint(P[103], P[92], P[94], P[101]));
  out.push_back(Mid3(P[102], P[101], P[92]));
  out.push_back(Mid3(P[101], P[100], P[91]));
}

void IDPhotoCommon::ExtendsNosePoints(const PointList& P) {
  // Distance of a nostril from the nose's middle line; a line of no length (coincident
  // landmarks) would make it non-finite, so the distance to its one point stands in.
  auto fromNoseLine = [&P](Vector2 p) {
    if (Length(P[49], P[45]) <= 0.00001f) return Length(p, P[49]);
    return VeskEditEngine::Common::ExtensionMethold::DistanceOfSegDist(p, P[49], P[45]);
  };
  const float d1 = fromNoseLine(P[48]);
  const float d2 = fromNoseLine(P[50]);
  auto& out = extendPoints_np;
  // Each ray starts on the contour, passes through a bridge point and stops one nostril distance
  // beyond it, so the new point lies across the nose from its starting side. Rays from 28..31 use
  // d1, those from 1..4 use d2.
  out.push_back(Push(P[31], P[43], d1));
  out.push_back(Push(Mid(P[30], P[29]), P[44], d1));
  out.push_back(Push(P[28], P[45], d1));
  out.push_back(Push(P[1], P[43], d2));
  out.push_back(Push(Mid(P[2], P[3]), P[44], d2));
  out.push_back(Push(P[4], P[45], d2));
  out.push_back(Mid3(P[80], P[82], P[46]));
  out.push_back(Mid3(P[46], P[81], P[51]));
  // Three quarters of the way from the upper lip to the nose; ExtendsNoseAndMouthPointsExt adds
  // the quarter-way points for the same pairs.
  out.push_back(Lerp(P[87], P[49], 0.75f));
  out.push_back(Lerp(P[86], P[48], 0.75f));
  out.push_back(Lerp(P[85], P[47], 0.75f));
  out.push_back(Lerp(P[88], P[50], 0.75f));
  out.push_back(Lerp(P[89], P[51], 0.75f));
  out.push_back(Lerp(P[84], P[82], 0.6f));
  out.push_back(Lerp(P[90], P[83], 0.6f));
}

void IDPhotoCommon::ExtendsEyesLeftPoints(const PointList& P) {
  auto& out = extendPoints_elp;
  out.push_back(Lerp(P[52], P[1], 0.5f));
  out.push_back(Lerp(P[52], P[33], 0.4f));
  out.push_back(Lerp(P[53], P[64], 0.5f));
  out.push_back(Lerp(P[72], P[65], 0.5f));
  out.push_back(Lerp(P[54], P[66], 0.5f));
  // A weight of 1.65 carries the point past the eye contour: with the lid 20 pixels from the
  // pupil, the point lands 33 from the pupil, 13 outside the lid.
  out.push_back(Lerp(P[74], Mid(P[52], P[57]), 1.65f));
  out.push_back(Lerp(P[74], P[57], 1.65f));
  out.push_back(Lerp(P[74], P[73], 1.65f));
  out.push_back(Lerp(P[74], P[56], 1.65f));
}

// Mirrors the left eye row by row; ExtendsEyesPointsExt addresses both eyes by row number, so the
// two orders must stay matched.
void IDPhotoCommon::ExtendsEyesRightPoints(const PointList& P) {
  auto& out = extendPoints_erp;
  out.push_back(Lerp(P[61], P[31], 0.5f));
  out.push_back(Lerp(P[61], P[42], 0.4f));
  out.push_back(Lerp(P[60], P[71], 0.5f));
  out.push_back(Lerp(P[75], P[70], 0.5f));
  out.push_back(Lerp(P[59], P[69], 0.5f));
  out.push_back(Lerp(P[77], Mid(P[62], P[61]), 1.65f));
  out.push_back(Lerp(P[77], P[62], 1.65f));
  out.push_back(Lerp(P[77], P[76], 1.65f));
  out.push_back(Lerp(P[77], P[63], 1.65f));
}

void IDPhotoCommon::ExtendsForeheadPoints(const PointList& P) {
  // Half-width of the forehead before scaling: with 78 and 79 20 pixels apart, w is 60 long and
  // the lower pair sits 54.6 to either side of the axis from 46 through 43.
  const Vector2 w = (P[79] - P[78]) * 3.0f;
  const float noseLength = Length(P[43], P[49]);
  auto& out = extendPoints_fhp;
  const Vector2 a = PointAtSegDirection(P[46], P[43], 1.59f * noseLength);
  out.push_back(a + w * 0.91f);
  out.push_back(a - w * 0.91f);
  const Vector2 b = PointAtSegDirection(P[46], P[43], 2.3f * noseLength);
  out.push_back(b + w * 0.71f);
  out.push_back(b - w * 0.71f);
  out.push_back(PointAtSegDirection(P[46], P[43], 2.37f * noseLength));
  // This point between the brows must stay last, because ExtendsFaceProtectAreaPoints leaves out
  // the final forehead point.
  out.push_back(Mid(P[37], P[38]));
}

void IDPhotoCommon::ExtendsCheekPoints(const PointList& P) {
  extendPoints_fcp.push_back(Mid3(P[3], P[6], P[45]));
  extendPoints_fcp.push_back(Mid3(P[29], P[26], P[45]));
}

void IDPhotoCommon::ExtendsFaceProtectAreaPoints(const PointList& P, const PointList& foreheadPoints) {
  // The rim's margin scales with the face: pupils 100 pixels apart push each point 70 further from
  // 46. The 33 contour points and the first five forehead points make the 38 rim points.
  const float e = 0.7f * Length(P[77], P[74]);
  for (int i = 0; i <= 32; ++i) extendPoints_fpp.push_back(Push(P[46], P[i], e));
  for (size_t i = 0; i + 1 < foreheadPoints.size(); ++i) extendPoints_fpp.push_back(Push(P[46], foreheadPoints[i], e));
}

// ExtendsEyesPointsExt reads this list as V before it is appended to the result, so it has to be
// filled early: 0 and 1 belong to the left eye, 2 and 3 to the right.
void IDPhotoCommon::ExtendsEyesPointsExtV2(const PointList& P) {
  extendPoints_epv2.push_back(Lerp(P[55], P[67], 0.5f));
  extendPoints_epv2.push_back(Lerp(P[55], P[78], 0.6f));
  extendPoints_epv2.push_back(Lerp(P[58], P[68], 0.5f));
  extendPoints_epv2.push_back(Lerp(P[58], P[79], 0.6f));
}

void IDPhotoCommon::ExtendsEyesPointsExt(const PointList& P, const PointList& V) {
  // Rows 1..9 of the eye families, now at 112..120 (left) and 121..129 (right).
  auto left = [&](int row) { return P[111 + row]; };
  auto right = [&](int row) { return P[120 + row]; };
  auto& out = extendPoints_epe;
  out.push_back(Mid(left(2), left(3)));
  out.push_back(Mid(left(3), left(4)));
  out.push_back(Mid(left(4), left(5)));
  out.push_back(Mid(left(5), V[0]));
  out.push_back(Mid(P[52], P[53]));
  out.push_back(Mid(P[53], P[72]));
  out.push_back(Mid(P[72], P[54]));
  out.push_back(Mid(P[54], P[55]));
  out.push_back(Mid(P[52], P[57]));
  out.push_back(Mid(P[57], P[73]));
  out.push_back(Mid(P[73], P[56]));
  out.push_back(Mid(P[56], P[55]));
  out.push_back(Mid(left(1), left(6)));
  out.push_back(Mid(left(7), left(8)));
  out.push_back(Mid(left(8), left(9)));
  out.push_back(Mid(left(9), V[1]));
  out.push_back(Mid(right(2), right(3)));
  out.push_back(Mid(right(3), right(4)));
  out.push_back(Mid(right(4), right(5)));
  out.push_back(Mid(right(5), V[2]));
  out.push_back(Mid(P[61], P[60]));
  out.push_back(Mid(P[60], P[75]));
  out.push_back(Mid(P[75], P[59]));
  out.push_back(Mid(P[59], P[58]));
  // Here the lower outer ring comes before the lower contour midpoints, the reverse of the left
  // eye. The order decides indices 219..226 and cannot be evened out without renumbering the mesh.
  out.push_back(Mid(right(6), right(1)));
  out.push_back(Mid(right(7), right(8)));
  out.push_back(Mid(right(8), right(9)));
  out.push_back(Mid(right(9), V[3]));
  out.push_back(Mid(P[61], P[62]));
  out.push_back(Mid(P[62], P[76]));
  out.push_back(Mid(P[76], P[63]));
  out.push_back(Mid(P[63], P[58]));
}

// Eight midpoints for each brow, left then right, each running from the outer end inward along the
// upper edge and then along the lower one.
void IDPhotoCommon::ExtendsEyebrowPoints(const PointList& P) {
  constexpr int kPairs[16][2] = {{33, 34}, {34, 35}, {35, 36}, {36, 37}, {33, 64}, {64, 65}, {65, 66}, {66, 67},
                                 {42, 41}, {41, 40}, {40, 39}, {39, 38}, {42, 71}, {71, 70}, {70, 69}, {69, 68}};
  for (const auto& pair : kPairs) extendPoints_eebp.push_back(Mid(P[pair[0]], P[pair[1]]));
}

void IDPhotoCommon::ExtendsNoseAndMouthPointsExt(const PointList& P) {
  auto& out = extendPoints_embep;
  out.push_back(Lerp(P[46], P[80], 1.4f));
  out.push_back(Lerp(P[46], P[82], 1.4f));
  out.push_back(Lerp(P[46], P[81], 1.4f));
  out.push_back(Lerp(P[46], P[83], 1.4f));
  out.push_back(Lerp(P[87], P[49], 0.25f));
  out.push_back(Lerp(P[86], P[48], 0.25f));
  out.push_back(Lerp(P[85], P[47], 0.25f));
  out.push_back(Lerp(P[88], P[50], 0.25f));
  out.push_back(Lerp(P[89], P[51], 0.25f));
  out.push_back(Lerp(P[84], P[82], 0.25f));
  out.push_back(Lerp(P[90], P[83], 0.25f));
  out.push_back(Lerp(P[90], P[23], 0.35f));
  // Lower lip towards the chin: 35 % of the way, then 60 % of that.
  constexpr int kChin[5][2] = {{91, 20}, {92, 18}, {93, 16}, {94, 14}, {95, 12}};
  for (const auto& pair : kChin) {
    const Vector2 a = P[pair[0]], b = P[pair[1]];
    // The factors combine to 0.21, so a lip point 100 pixels from its contour point moves 21
    // pixels towards it.
    out.push_back(PointAtSegDirection(a, b, Length(a, b) * 0.35f * 0.6f));
  }
  out.push_back(Lerp(P[84], P[9], 0.35f));
}

// Widens the contour on the side the face turns to, in proportion to how uneven the pupils'
// distances to 43 are. Both distances are at least 1, so the ratios stay finite, and equal
// distances give no shift.
void IDPhotoCommon::TurnCorrection(PointList& E) {
  const Vector2 d = E[77] - E[74];
  const Vector2 n(d.y, -d.x);
  const float dl = std::max(Length(E[74], E[43]), 1.0f);
  const float dr = std::max(Length(E[77], E[43]), 1.0f);
  auto shift = [&E](int first, int last, Vector2 offset) {
    for (int i = first; i <= last; ++i) E[i] += offset;
  };
  if (std::min(dl / dr, 1.0f) < std::min(dr / dl, 1.0f)) {
    // The left pupil is nearer the nose bridge: the face turns towards the left.
    const float k = 1.0f - dl / dr;
    // With level pupils 100 apart, d is (100,0) and n is (0,-100), which is downward. For dl = 40
    // and dr = 50, k is 0.2 and the offset about (-3.1,-3.1).
    const Vector2 offset = (n - d) * 0.0042f * 37.0f * k;
    shift(0, 16, offset);
    // Rim point 157 + i was pushed out from contour point i, so both ranges move together and keep
    // their spacing. The chin, 16 and 173, belongs to either side.
    shift(157, 173, offset);
  } else {
    const float k = 1.0f - std::min(dr / dl, 1.0f);
    const Vector2 offset = (n + d) * 0.0042f * 37.0f * k;
    shift(16, 32, offset);
    shift(173, 189, offset);
  }
}

const IDPhotoCommon::PointList& IDPhotoCommon::ExtendsFacePoints(std::span<const Vector2> orgPoints, Vector2 orgSize,
                                                                 int pointType, bool normalize) {
  // Checked before anything is cleared, so a rejected call leaves the previous result intact.
  if (orgPoints.size() < kLandmarkCount)
    throw std::invalid_argument("ExtendsFacePoints needs 106 landmarks, got " + std::to_string(orgPoints.size()));
  for (PointList* list : {&extendPoints, &extendPoints_mp, &extendPoints_np, &extendPoints_elp, &extendPoints_erp,
                          &extendPoints_fhp, &extendPoints_fcp, &extendPoints_fpp, &extendPoints_epe,
                          &extendPoints_eebp, &extendPoints_embep, &extendPoints_epv2})
    list->clear();

  PointList& E = extendPoints;
  const float W = orgSize.x, H = orgSize.y;
  for (size_t i = 0; i < kLandmarkCount; ++i) {
    const Vector2 p = orgPoints[i];
    // For a 1000 x 800 image, type 0 turns (0.25, 0.25) into (250, 600), while any other type
    // turns (-100, 50) into (400, 450).
    E.push_back(pointType == 0 ? Vector2(W * p.x, (1.0f - p.y) * H) : Vector2(W / 2 + p.x, H / 2 + p.y));
  }

  // Up to the first append, these calls see only the 106 landmarks. The forehead must come before
  // the protect area, which takes its points as input.
  ExtendsMouthPoints(E);
  ExtendsNosePoints(E);
  ExtendsEyesLeftPoints(E);
  ExtendsEyesRightPoints(E);
  ExtendsForeheadPoints(E);
  ExtendsCheekPoints(E);
  ExtendsFaceProtectAreaPoints(E, extendPoints_fhp);
  ExtendsEyesPointsExtV2(E);
  // This sequence, not the order of the calls above, assigns indices 106..194.
  for (const PointList* list : {&extendPoints_fhp, &extendPoints_elp, &extendPoints_erp, &extendPoints_np,
                                &extendPoints_mp, &extendPoints_fcp, &extendPoints_fpp})
    E.insert(E.end(), list->begin(), list->end());

  // Needs the eye points already in place at 112..129, hence the call after the first append.
  ExtendsEyesPointsExt(E, extendPoints_epv2);
  E.insert(E.end(), extendPoints_epe.begin(), extendPoints_epe.end());
  ExtendsEyebrowPoints(E);
  E.insert(E.end(), extendPoints_eebp.begin(), extendPoints_eebp.end());
  ExtendsNoseAndMouthPointsExt(E);
  E.insert(E.end(), extendPoints_embep.begin(), extendPoints_embep.end());
  E.insert(E.end(), extendPoints_epv2.begin(), extendPoints_epv2.end());

  // Entries 11..17 form the arc below the lips, from the side of 90 round to the side of 84; its
  // six gaps give points 265..270.
  for (size_t k = 11; k <= 16; ++k) E.push_back(Mid(extendPoints_embep[k], extendPoints_embep[k + 1]));
  // The absolute indices hold only while the appends above keep their order and sizes: 243..246
  // lie beside the nose, 131 and 134 come from the nose list, and 254 and 260 end the arc below
  // the lips.
  E.push_back(Mid(E[243], E[244]));
  E.push_back(Mid(E[243], E[131]));
  E.push_back(Mid(E[245], E[246]));
  E.push_back(Mid(E[245], E[134]));
  E.push_back(Mid(E[244], E[260]));
  E.push_back(Mid(E[246], E[254]));

  // Run last so that the points derived from the contour keep their unshifted positions. The
  // separate rim list also keeps its old values; only the combined list is changed.
  TurnCorrection(E);
  return E;
}

vesk::Vector4 IDPhotoCommon::GetCropOffsetWithType(int type) {
  switch (type) {
    case 1: case 2: case 3: case 4: return {719, 1329, 1524, 688};  // brows, eye shadow, lashes, lines
    case 5: case 9: return {0, 0, 1, 1};                            // eye ball, complexion
    case 6: return {880, 2100, 1200, 600};                          // lips
    case 7: return {719, 1199, 1524, 1524};                         // blusher
    case 8: return {625, 612, 1755, 2348};                          // T-area
    default: return {0, 0, 0, 0};
  }
}

Vector2 IDPhotoCommon::GetFullSizeWithType(int type) { return type == 9 ? Vector2(1, 1) : Vector2(3000, 4000); }

float IDPhotoCommon::ComputeMakeupRealOpacity(float makeupDefaultOpacity, float slideStartOpacity, float realOpacity) {
  const float d = makeupDefaultOpacity, s = slideStartOpacity, r = realOpacity;
  // The 0.001 avoids 0 / 0 when both values are 0, and leaves the result just under d at r = s: d
  // = 0.6 and s = 0.5 give about 0.599.
  if (s >= r) return r / (s + 0.001f) * d;
  // Reached only for r above s, so with r at most 1 the divisor is positive. Example: d = 0.6, s =
  // 0.5, r = 0.75 gives 0.8.
  return d + (1.0f - d) * ((r - s) / (1.0f - s));
}

}  // namespace VeskEditEngine::IDPhoto
