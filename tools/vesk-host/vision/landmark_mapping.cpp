#include "vision/landmark_mapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/polyline.h"

namespace vesk::host::vision {
namespace {

float Length(cv::Point2f v) { return std::hypot(v.x, v.y); }

cv::Point2f Normalised(cv::Point2f v) {
  const float length = Length(v);
  return length > 0 ? v * (1.0f / length) : cv::Point2f(0, 0);
}

// Point of a lid at the middle of the eye. The lid is modelled as a parabola over the
// corner-to-corner chord through both corners, fitted to the two lid points, so the
// result sits at the lid's apex rather than at the (lower) midpoint of the two points.
cv::Point2f LidCentre(cv::Point2f cornerA, cv::Point2f cornerB, cv::Point2f lid1, cv::Point2f lid2) {
  const cv::Point2f chord = cornerB - cornerA;
  const float chordLength2 = chord.dot(chord);
  const cv::Point2f middle = (cornerA + cornerB) * 0.5f;
  if (chordLength2 <= 0) return (lid1 + lid2) * 0.5f;
  const cv::Point2f normal(-chord.y, chord.x);  // length = chord length
  float num = 0, den = 0;
  for (cv::Point2f q : {lid1, lid2}) {
    const float x = (q - cornerA).dot(chord) / chordLength2;   // 0..1 along the chord
    const float h = (q - cornerA).dot(normal) / chordLength2;  // height in chord units
    const float basis = x * (1 - x);
    num += h * basis;
    den += basis * basis;
  }
  const float apex = den > 0 ? 0.25f * num / den : 0.0f;
  return middle + normal * apex;
}

cv::Point2f Mean(const Landmarks68& p, int first, int count) {
  cv::Point2f sum(0, 0);
  for (int i = first; i < first + count; ++i) sum += p[i];
  return sum * (1.0f / count);
}

// Lower edge of one brow, given its upper edge from the outer to the inner end: four
// points below it, outer to inner, thicker in the middle and towards the inner end, as
// brows are.
std::array<cv::Point2f, 4> LowerBrowEdge(const std::vector<cv::Point2f>& upper, cv::Point2f eye,
                                         float thickness) {
  constexpr float kAt[4] = {0.12f, 0.38f, 0.64f, 0.9f};
  constexpr float kThick[4] = {0.5f, 0.85f, 1.0f, 0.9f};
  const std::vector<cv::Point2f> fine = ResampleByArcLength(upper, 101);
  std::array<cv::Point2f, 4> out;
  for (int k = 0; k < 4; ++k) {
    const int i = std::clamp(static_cast<int>(std::lround(kAt[k] * 100)), 1, 99);
    const cv::Point2f tangent = Normalised(fine[i + 1] - fine[i - 1]);
    cv::Point2f normal(-tangent.y, tangent.x);
    if (normal.dot(eye - fine[i]) < 0) normal = -normal;  // towards the eye: below the brow
    out[k] = fine[i] + normal * (thickness * kThick[k]);
  }
  return out;
}

}  // namespace

void AddNoseSides(Landmarks106& L) {
  // The face's x axis: from the picture-left pupil to the picture-right one.
  const cv::Point2f across = L[77] != L[74] ? Normalised(L[77] - L[74]) : cv::Point2f(1, 0);
  const float noseWidth = Length(L[51] - L[47]);
  L[78] = L[44] - across * (0.3f * noseWidth);
  L[79] = L[44] + across * (0.3f * noseWidth);
  L[80] = L[45] - across * (0.36f * noseWidth);
  L[81] = L[45] + across * (0.36f * noseWidth);
  L[82] = L[46] - across * (0.5f * noseWidth);
  L[83] = L[46] + across * (0.5f * noseWidth);
}

Landmarks106 MapLandmarks68To106(const Landmarks68& p) {
  Landmarks106 L{};

  // Contour: 0..16 from jaw 0..8, 16..32 from jaw 8..16.
  const std::vector<cv::Point2f> leftHalf(p.begin(), p.begin() + 9);
  const std::vector<cv::Point2f> rightHalf(p.begin() + 8, p.begin() + 17);
  const auto left = ResampleByArcLength(leftHalf, 17);
  const auto right = ResampleByArcLength(rightHalf, 17);
  for (int i = 0; i < 17; ++i) L[i] = left[i];
  for (int i = 0; i < 17; ++i) L[16 + i] = right[i];

  // Brow upper edges: left outer->inner, right inner->outer, as dlib lists them.
  for (int i = 0; i < 5; ++i) L[33 + i] = p[17 + i];
  for (int i = 0; i < 5; ++i) L[38 + i] = p[22 + i];

  // Nose bridge top->tip and lower nose edge left->right.
  for (int i = 0; i < 4; ++i) L[43 + i] = p[27 + i];
  for (int i = 0; i < 5; ++i) L[47 + i] = p[31 + i];

  // Eyes. Left: outer corner, upper lid outer->inner, inner corner, lower lid inner->outer.
  L[52] = p[36]; L[53] = p[37]; L[54] = p[38]; L[55] = p[39]; L[56] = p[40]; L[57] = p[41];
  // Right: inner corner, upper lid inner->outer, outer corner, lower lid outer->inner.
  L[58] = p[42]; L[59] = p[43]; L[60] = p[44]; L[61] = p[45]; L[62] = p[46]; L[63] = p[47];

  const cv::Point2f leftEye = Mean(p, 36, 6);
  const cv::Point2f rightEye = Mean(p, 42, 6);
  const float eyeDistance = Length(rightEye - leftEye);

  // Lower brow edges, about a seventh of the eye distance below the upper edge at most.
  const float browThickness = 0.14f * eyeDistance;
  const auto leftLower = LowerBrowEdge({p[17], p[18], p[19], p[20], p[21]}, leftEye, browThickness);
  const auto rightLower = LowerBrowEdge({p[26], p[25], p[24], p[23], p[22]}, rightEye, browThickness);
  for (int k = 0; k < 4; ++k) L[64 + k] = leftLower[k];       // outer -> inner
  for (int k = 0; k < 4; ++k) L[68 + k] = rightLower[3 - k];  // inner -> outer

  // Lid centres and pupils (the pupil is taken as the eye's centre).
  L[72] = LidCentre(p[36], p[39], p[37], p[38]);
  L[73] = LidCentre(p[36], p[39], p[41], p[40]);
  L[74] = leftEye;
  L[75] = LidCentre(p[42], p[45], p[43], p[44]);
  L[76] = LidCentre(p[42], p[45], p[47], p[46]);
  L[77] = rightEye;
  L[104] = L[74];
  L[105] = L[77];

  AddNoseSides(L);

  // Lips: outer 48..59 and inner 60..67 are already in the engine's order.
  for (int i = 0; i < 12; ++i) L[84 + i] = p[48 + i];
  for (int i = 0; i < 8; ++i) L[96 + i] = p[60 + i];
  return L;
}

}  // namespace vesk::host::vision
