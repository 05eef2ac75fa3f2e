#include "generator/canonical_face.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "face_model/detected_face_data.h"

namespace facemesh {

const std::array<int, 106>& MirrorLandmarks() {
  static const std::array<int, 106> twin = [] {
    std::array<int, 106> t{};
    for (int i = 0; i < 106; ++i) t[i] = i;
    auto pair = [&t](int a, int b) {
      t[a] = b;
      t[b] = a;
    };
    for (int i = 0; i < 16; ++i) pair(i, 32 - i);                   // contour
    for (int i = 0; i < 5; ++i) pair(33 + i, 42 - i);               // upper brow edges
    pair(47, 51), pair(48, 50);                                     // lower nose edge
    pair(52, 61), pair(53, 60), pair(54, 59), pair(55, 58);         // eyes: corners, upper lids
    pair(56, 63), pair(57, 62);                                     // lower lids
    for (int i = 0; i < 4; ++i) pair(64 + i, 71 - i);               // lower brow edges
    pair(72, 75), pair(73, 76), pair(74, 77);                       // lid centres, pupils
    pair(78, 79), pair(80, 81), pair(82, 83);                       // nose sides
    pair(84, 90), pair(85, 89), pair(86, 88), pair(91, 95), pair(92, 94);  // outer lips
    pair(96, 100), pair(97, 99), pair(101, 103);                    // inner lips
    pair(104, 105);
    return t;
  }();
  return twin;
}

Landmarks ToPixels(const HostFaceFile& face) {
  Landmarks out;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {face.points[i].x * static_cast<float>(face.width), face.points[i].y * static_cast<float>(face.height)};
  return out;
}

namespace {

// Moves the upper inner lip up and the lower one down until their gap at the centre (98
// to 102) is at least `gap`.
void OpenMouth(Landmarks& L, float gap) {
  const float shift = 0.5f * (gap - (L[98].y - L[102].y));
  if (shift <= 0) return;
  for (int i : {97, 98, 99}) L[i].y += shift;
  for (int i : {101, 102, 103}) L[i].y -= shift;
}

}  // namespace

Landmarks MakeCanonicalFace(const Landmarks& pixels) {
  // Upright: turn about the pupils' midpoint until the pupil line is horizontal.
  const Vector2 left = pixels[74], right = pixels[77];
  const Vector2 centre = (left + right) * 0.5f;
  const double angle = std::atan2(right.y - left.y, right.x - left.x);
  const double c = std::cos(-angle), s = std::sin(-angle);
  Landmarks upright;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const double x = pixels[i].x - centre.x, y = pixels[i].y - centre.y;
    upright[i] = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
  }

  // Symmetric about the mean x of all points, which is the mean of the twins' midpoints.
  double meanX = 0;
  for (const Vector2& p : upright) meanX += p.x;
  meanX /= static_cast<double>(upright.size());
  const auto& twin = MirrorLandmarks();
  Landmarks L;
  for (int i = 0; i < 106; ++i) {
    const int j = twin[i];
    const double x = 0.5 * ((upright[i].x - meanX) - (upright[j].x - meanX));
    const double y = 0.5 * (static_cast<double>(upright[i].y) + upright[j].y);
    L[i] = {i == j ? 0.0f : static_cast<float>(x), static_cast<float>(y)};
  }
  // The twin pairs, written from one side only so the mirror is exact.
  for (int i = 0; i < 106; ++i)
    if (twin[i] > i) L[twin[i]] = {-L[i].x, L[i].y};

  OpenMouth(L, kMouthOpening * (L[87].y - L[93].y));
  // As the engine holds a detected face: lower inner lip pulled towards the upper.
  std::vector<Vector2> held(L.begin(), L.end());
  VeskEditEngine::PullInnerLips(held);
  std::copy(held.begin(), held.end(), L.begin());
  // The pupils again, as the host reports them.
  L[104] = L[74];
  L[105] = L[77];
  return L;
}

}  // namespace facemesh
