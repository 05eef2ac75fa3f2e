#include "vision/silhouette_prior.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vesk::host::vision {
namespace {

// Past this turn (about 60 degrees) the face's width says little about the head's.
constexpr float kMaxTurn = 1.05f;
// The skull's centre lies this many frontal face widths behind the face's, times sin(yaw).
constexpr float kSkullBehind = 0.3f;

// Maps the head's upright frame (x across, y down, origin at the face's centre) into the
// picture, leant by the roll (counter-clockwise as seen).
struct HeadFrame {
  cv::Point2f origin;
  float cosRoll, sinRoll;

  cv::Point operator()(float x, float y) const {
    return At(origin.x + x * cosRoll + y * sinRoll, origin.y - x * sinRoll + y * cosRoll);
  }
  std::vector<cv::Point> Box(float x0, float y0, float x1, float y1) const {
    return {(*this)(x0, y0), (*this)(x1, y0), (*this)(x1, y1), (*this)(x0, y1)};
  }
};

}  // namespace

cv::Mat LandmarkPrior(cv::Size size, const std::vector<FaceFrame>& frames) {
  cv::Mat background(size, CV_8UC1, cv::Scalar(255));
  cv::Mat person(size, CV_8UC1, cv::Scalar(0));
  const float far = 4.0f * static_cast<float>(std::max(size.width, size.height));
  for (const FaceFrame& f : frames) {
    const HeadFrame head{{f.centreX, (f.browY + f.chinY) * 0.5f}, std::cos(f.roll), std::sin(f.roll)};
    const float yaw = std::clamp(f.yaw, -kMaxTurn, kMaxTurn);
    const float w = f.width / std::cos(yaw);  // the face's frontal width
    const float h = f.height;
    const float skull = -kSkullBehind * w * std::sin(yaw);
    const float top = f.headTop - head.origin.y, chin = f.chinY - head.origin.y;
    const float shoulder = chin + 0.45f * h;

    // Background: above the hair and beside the head, down to the shoulder line.
    cv::Mat away(size, CV_8UC1, cv::Scalar(0));
    cv::fillConvexPoly(away, head.Box(-far, -far, far, top - 0.25f * h), 255);
    cv::fillConvexPoly(away, head.Box(-far, -far, skull - 1.5f * w, shoulder - 0.2f * h), 255);
    cv::fillConvexPoly(away, head.Box(skull + 1.5f * w, -far, far, shoulder - 0.2f * h), 255);
    background &= away;

    // Person: the skull with a hair margin (deeper than wide, so a turned head shows more
    // of it), the neck and the top of the shoulders.
    const float across = 0.6f * w * (1.0f + 0.2f * std::abs(std::sin(yaw)));
    std::vector<cv::Point> skullOutline;
    cv::ellipse2Poly(cv::Point(0, 0), cv::Size(1000, 1000), 0, 0, 360, 5, skullOutline);
    for (cv::Point& p : skullOutline) {
      p = head(skull + across * p.x / 1000.0f, (top + chin) * 0.5f + 0.5f * (chin - top) * p.y / 1000.0f);
    }
    cv::fillConvexPoly(person, skullOutline, 255);
    const float neck = 0.5f * skull;
    cv::fillConvexPoly(person, head.Box(neck - 0.28f * w, chin - 0.2f * h, neck + 0.28f * w, shoulder), 255);
    const std::vector<cv::Point> shoulders = {
        head(neck - 0.5f * w, shoulder - 0.15f * h), head(neck + 0.5f * w, shoulder - 0.15f * h),
        head(neck + 1.2f * w, shoulder + 0.5f * h),  head(neck + 1.2f * w, shoulder + 1.5f * h),
        head(neck - 1.2f * w, shoulder + 1.5f * h),  head(neck - 1.2f * w, shoulder + 0.5f * h)};
    cv::fillConvexPoly(person, shoulders, 255);
  }
  cv::Mat prior(size, CV_32FC1, cv::Scalar(0.5f));
  prior.setTo(0.0f, background);
  prior.setTo(1.0f, person);
  return prior;
}

}  // namespace vesk::host::vision
