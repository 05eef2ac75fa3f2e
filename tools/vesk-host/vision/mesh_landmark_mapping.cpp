#include "vision/mesh_landmark_mapping.h"

#include <initializer_list>
#include <vector>

#include "vision/landmark_mapping.h"
#include "vision/polyline.h"

namespace vesk::host::vision {
namespace {

// Runs of mesh points, each in the order the engine lists its points. "Right" and "left"
// in the mesh are the subject's, so its right side is on the picture's left.
// The face oval from the top of the right ear round the chin (152) to the left ear.
constexpr int kOvalRightHalf[] = {127, 234, 93, 132, 58, 172, 136, 150, 149, 176, 148, 152};
constexpr int kOvalLeftHalf[] = {152, 377, 400, 378, 379, 365, 397, 288, 361, 323, 454, 356};
// Brows, upper and lower edges, outer end to inner end.
constexpr int kRightBrowUpper[] = {70, 63, 105, 66, 107};
constexpr int kRightBrowLower[] = {46, 53, 52, 65, 55};
constexpr int kLeftBrowUpper[] = {300, 293, 334, 296, 336};
constexpr int kLeftBrowLower[] = {276, 283, 282, 295, 285};
// Eye rings: upper lid from the outer corner to the inner one, lower lid back.
constexpr int kRightEyeUpper[] = {33, 246, 161, 160, 159, 158, 157, 173, 133};
constexpr int kRightEyeLower[] = {133, 155, 154, 153, 145, 144, 163, 7, 33};
constexpr int kLeftEyeUpper[] = {263, 466, 388, 387, 386, 385, 384, 398, 362};
constexpr int kLeftEyeLower[] = {362, 382, 381, 380, 374, 373, 390, 249, 263};
// The nose bridge from between the eyes towards the tip (see MapMeshTo106 for the tip),
// and the lower nose edge across.
constexpr int kNoseBridge[] = {168, 6, 197, 195, 5, 4};
constexpr int kLowerNose[] = {98, 97, 2, 326, 327};
// Outer and inner lip lines, from the picture-left corner over the top to the other
// corner (upper) and back under the bottom (lower).
constexpr int kOuterUpperLip[] = {61, 185, 40, 39, 37, 0, 267, 269, 270, 409, 291};
constexpr int kOuterLowerLip[] = {291, 375, 321, 405, 314, 17, 84, 181, 91, 146, 61};
constexpr int kInnerUpperLip[] = {78, 191, 80, 81, 82, 13, 312, 311, 310, 415, 308};
constexpr int kInnerLowerLip[] = {308, 324, 318, 402, 317, 14, 87, 178, 88, 95, 78};

template <size_t N>
std::vector<cv::Point2f> Run(const MeshPoints& mesh, const int (&indices)[N], bool reversed = false) {
  std::vector<cv::Point2f> out;
  for (size_t i = 0; i < N; ++i) out.push_back(mesh[indices[reversed ? N - 1 - i : i]]);
  return out;
}

// Points at the given fractions of a run's arc length.
std::vector<cv::Point2f> Along(const std::vector<cv::Point2f>& run, std::initializer_list<float> at) {
  const std::vector<cv::Point2f> fine = ResampleByArcLength(run, 101);
  std::vector<cv::Point2f> out;
  for (float t : at) out.push_back(fine[static_cast<size_t>(t * 100 + 0.5f)]);
  return out;
}

cv::Point2f Centre(const std::vector<cv::Point2f>& upper, const std::vector<cv::Point2f>& lower) {
  cv::Point2f sum(0, 0);
  // Each ring closes on itself: the corners are in both lids, count them once.
  for (size_t i = 0; i + 1 < upper.size(); ++i) sum += upper[i];
  for (size_t i = 0; i + 1 < lower.size(); ++i) sum += lower[i];
  return sum * (1.0f / static_cast<float>(upper.size() + lower.size() - 2));
}

void Put(Landmarks106& L, int first, const std::vector<cv::Point2f>& points) {
  for (size_t i = 0; i < points.size(); ++i) L[first + static_cast<int>(i)] = points[i];
}

}  // namespace

Landmarks106 MapMeshTo106(const MeshPoints& m) {
  Landmarks106 L{};
  // Contour 0..16 and 16..32, the chin shared.
  Put(L, 0, ResampleByArcLength(Run(m, kOvalRightHalf), 17));
  Put(L, 16, ResampleByArcLength(Run(m, kOvalLeftHalf), 17));

  // Brows: left upper outer -> inner, right upper inner -> outer; lower edges likewise.
  const std::initializer_list<float> kUpper = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  const std::initializer_list<float> kLower = {0.12f, 0.38f, 0.64f, 0.9f};
  Put(L, 33, Along(Run(m, kRightBrowUpper), kUpper));
  Put(L, 38, Along(Run(m, kLeftBrowUpper, true), kUpper));
  Put(L, 64, Along(Run(m, kRightBrowLower), kLower));
  Put(L, 68, Along(Run(m, kLeftBrowLower, true), {0.1f, 0.36f, 0.62f, 0.88f}));

  // Nose bridge top -> tip, lower nose edge left -> right.
  // The mesh's tip (1) is the nose's most forward point, which a frontal photo shows at
  // the bottom of the rounded tip; the engine's tip (as the 68-point model places it, and
  // as the head pose reads it) is the middle of that roundness, half way up to point 4.
  std::vector<cv::Point2f> bridge = Run(m, kNoseBridge);
  bridge.push_back((m[4] + m[1]) * 0.5f);
  Put(L, 43, ResampleByArcLength(bridge, 4));
  Put(L, 47, Run(m, kLowerNose));

  // Eyes, as in the 68-point order: left = picture-left (the mesh's right eye). Lids run
  // from the corner the engine starts at: left upper outer -> inner, left lower inner ->
  // outer, right upper inner -> outer, right lower outer -> inner.
  const auto rightUpper = Run(m, kRightEyeUpper), rightLower = Run(m, kRightEyeLower);
  const auto leftUpper = Run(m, kLeftEyeUpper, true), leftLower = Run(m, kLeftEyeLower, true);
  L[52] = m[33];
  Put(L, 53, Along(rightUpper, {1 / 3.0f, 2 / 3.0f}));
  L[55] = m[133];
  Put(L, 56, Along(rightLower, {1 / 3.0f, 2 / 3.0f}));
  L[58] = m[362];
  Put(L, 59, Along(leftUpper, {1 / 3.0f, 2 / 3.0f}));  // inner -> outer
  L[61] = m[263];
  Put(L, 62, Along(leftLower, {1 / 3.0f, 2 / 3.0f}));  // outer -> inner
  L[72] = Along(rightUpper, {0.5f})[0];
  L[73] = Along(rightLower, {0.5f})[0];
  L[74] = Centre(rightUpper, rightLower);
  L[75] = Along(leftUpper, {0.5f})[0];
  L[76] = Along(leftLower, {0.5f})[0];
  L[77] = Centre(leftUpper, leftLower);
  L[104] = L[74];
  L[105] = L[77];
  AddNoseSides(L);

  // Lips. Outer: corner, two upper-left, top, two upper-right, corner, two lower-right,
  // bottom, two lower-left. Inner: corner, upper-left, top, upper-right, corner,
  // lower-right, bottom, lower-left. The points between the corners and the middle sit
  // nearer the middle than even spacing would put them, as the 68-point model places
  // them (measured on the sample portrait, its mirror and a second portrait).
  const auto outerUpper = Along(Run(m, kOuterUpperLip), {0.0f, 0.19f, 0.36f, 0.5f, 0.64f, 0.81f, 1.0f});
  const auto outerLower = Along(Run(m, kOuterLowerLip), {0.19f, 0.36f, 0.5f, 0.64f, 0.81f});
  Put(L, 84, outerUpper);
  Put(L, 91, outerLower);
  const auto innerUpper = Along(Run(m, kInnerUpperLip), {0.0f, 0.35f, 0.5f, 0.65f, 1.0f});
  const auto innerLower = Along(Run(m, kInnerLowerLip), {0.35f, 0.5f, 0.65f});
  Put(L, 96, innerUpper);
  Put(L, 101, innerLower);
  return L;
}

}  // namespace vesk::host::vision
