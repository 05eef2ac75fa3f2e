/*
 * Turns the landmarks of each found face into photo pixels, tests whether they form a believable
 * face, and picks the one to edit from those that pass. The tests work in units of the distance
 * between the pupils and along the face's own axes, so they do not depend on the face's size and
 * hardly on its tilt. Each refusal is kept as a sentence, which also serves as the error when no
 * face is left.
 */
#include "runner/face_choice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runner/number_text.h"

namespace vesk::host {
namespace {

constexpr size_t kLandmarks = 106;

cv::Point2f Mean(const std::vector<cv::Point2f>& p, std::initializer_list<int> indices) {
  cv::Point2f sum(0, 0);
  for (int i : indices) sum += p[static_cast<size_t>(i)];
  return sum * (1.0f / static_cast<float>(indices.size()));
}

double Distance(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::vector<cv::Point2f> FacePixels(const HostFace& face, cv::Size photo) {
  std::vector<cv::Point2f> points;
  // The values come in x, y pairs. A lone value at the end is ignored and anything after 106
  // points is dropped, while a shorter list gives fewer points, which ImplausibleFace then
  // refuses.
  for (size_t i = 0; i + 1 < face.points.size() && points.size() < kLandmarks; i += 2) {
    // The host's points are normalised with y up.
    points.emplace_back(face.points[i] * photo.width, (1.0f - face.points[i + 1]) * photo.height);
  }
  return points;
}

// Rows grow downwards, so a lower right eye gives a positive angle: from (100, 200) to (200, 220)
// it is atan2(20, 100), about 11 degrees. The list must reach index 77.
double EyeLineDegrees(const std::vector<cv::Point2f>& p) {
  const cv::Point2f eyes = p[77] - p[74];
  return std::atan2(eyes.y, eyes.x) * 180.0 / std::numbers::pi;
}

// The order of the tests matters: the count comes before any landmark is indexed, and the finite
// check before any geometry, since comparisons with NaN are false and would let a bad face slip
// through the limits.
std::string ImplausibleFace(const std::vector<cv::Point2f>& p, cv::Size photo) {
  if (p.size() != kLandmarks) return "it has " + std::to_string(p.size()) + " landmarks, not 106";
  for (const cv::Point2f& point : p) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return "its landmarks are not numbers";
  }
  const cv::Point2f left = p[74], right = p[77];
  const double eyeDistance = Distance(left, right);
  // Also keeps the divisions by the eye distance below away from zero.
  if (eyeDistance < kMinEyeDistance) {
    return "it is too small to edit (eyes " + Decimal(eyeDistance, 0) + " pixels apart, at least " +
           Decimal(kMinEyeDistance, 0) + " needed)";
  }
  // The face's own frame: x along the eyes, y down the face.
  const cv::Point2f across = (right - left) * (1.0f / static_cast<float>(eyeDistance));
  // A quarter turn of `across`: for level eyes (1, 0) becomes (0, 1), which points down the
  // picture.
  const cv::Point2f down(-across.y, across.x);
  const cv::Point2f middle = (left + right) * 0.5f;
  const auto x = [&](cv::Point2f q) { return (q - middle).dot(across) / eyeDistance; };
  const auto y = [&](cv::Point2f q) { return (q - middle).dot(down) / eyeDistance; };

  if (std::abs(EyeLineDegrees(p)) > 45) return "it lies on its side (the eyes' line is tilted " + Decimal(EyeLineDegrees(p), 0) + "°)";
  const double brows = y(Mean(p, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42}));
  const double nose = y(p[46]);
  const double mouth = y(Mean(p, {84, 90}));
  const double chin = y(p[16]);
  if (!(brows < 0 && 0 < nose && nose < mouth && mouth < chin)) {
    return "its landmarks are not in a face's order (brows, eyes, nose, mouth, chin)";
  }
  // Proportions of real faces, with a wide margin: eyes to mouth about one eye distance,
  // the face about twice as wide as the eyes are apart, the chin below the mouth.
  const double width = Distance(p[0], p[32]) / 1.0 / eyeDistance;
  // With eyes 100 pixels apart, a mouth 110 below them gives 1.1 and passes, while one 190 below
  // gives 1.9 and is refused. The x tests want the two ends of the contour on opposite sides of
  // the mid line and the chin roughly between them.
  if (mouth < 0.6 || mouth > 1.8 || width < 1.4 || width > 3.6 || chin - mouth < 0.2 || chin > 3.0 ||
      x(p[0]) > -0.4 || x(p[32]) < 0.4 || x(p[16]) < -1.0 || x(p[16]) > 1.0) {
    return "its proportions are not a face's";
  }
  // A face may reach past the photo's edge a little (the contour of a cut chin), no more.
  const cv::Rect2f room(-0.1f * photo.width, -0.1f * photo.height, 1.2f * photo.width, 1.2f * photo.height);
  // For a photo 1000 pixels wide, x may run from -100 up to 1100.
  if (!std::all_of(p.begin(), p.end(), [&](cv::Point2f q) { return room.contains(q); })) {
    return "it reaches out of the photo";
  }
  return {};
}

bool ChooseFace(const std::vector<HostFace>& found, cv::Size photo, int wanted, FaceChoice& choice,
                std::string& error) {
  choice = FaceChoice{};
  std::vector<const HostFace*> plausible;
  for (size_t i = 0; i < found.size(); ++i) {
    const std::string why = ImplausibleFace(FacePixels(found[i], photo), photo);
    if (why.empty()) {
      plausible.push_back(&found[i]);
    } else {
      choice.refused.push_back("face " + std::to_string(i + 1) + " of " + std::to_string(found.size()) +
                               " left out: " + why);
    }
  }
  choice.plausible = static_cast<int>(plausible.size());
  if (plausible.empty()) {
    // With faces found but none plausible, each left a reason, so `refused` has a first entry
    // here.
    error = found.empty() ? "no face found" : "no usable face (" + choice.refused.front() + ")";
    return false;
  }
  // 0 and negative numbers both mean the first plausible face.
  const int index = std::max(wanted, 1);
  if (index > choice.plausible) {
    error = "--face " + std::to_string(wanted) + " asks for more faces than the " + std::to_string(choice.plausible) +
            " usable one(s) found";
    return false;
  }
  choice.number = index;
  // The number counts plausible faces only: if the first of three found is refused, `wanted` 1
  // gives the second.
  choice.face = *plausible[static_cast<size_t>(index - 1)];
  return true;
}

}  // namespace vesk::host
