#include "vision/person_mask.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/face_frame.h"
#include "vision/guided_filter.h"
#include "vision/mask_cleanup.h"

namespace vesk::host::vision {
namespace {

constexpr int kGrabCutIterations = 5;
// GrabCut learns five-component colour models for each side; it needs samples of both.
constexpr int kMinSamples = 64;
// Background holes inside the person smaller than this share of the person are filled.
constexpr double kPinholeShare = 0.02;
constexpr double kEdgeEps = 2e-3;

// The head-and-shoulders prior as a GrabCut trimap.
cv::Mat BuildPrior(cv::Size size, const std::vector<FaceFrame>& frames) {
  cv::Mat prior(size, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));

  // Definite background: far from every face at once (the band above its head and the
  // sides above its shoulders), so one person's background never covers another's head.
  cv::Mat far(size, CV_8UC1, cv::Scalar(255));
  for (const FaceFrame& f : frames) {
    cv::Mat farFromThis(size, CV_8UC1, cv::Scalar(0));
    const int above = static_cast<int>(f.headTop - 0.1f * f.height);
    if (above > 0) farFromThis(cv::Rect(0, 0, size.width, std::min(above, size.height))) = 255;
    const int shoulders = std::clamp(static_cast<int>(f.chinY + 0.25f * f.height), 0, size.height);
    const int left = std::clamp(static_cast<int>(f.centreX - 1.6f * f.width), 0, size.width);
    const int right = std::clamp(static_cast<int>(f.centreX + 1.6f * f.width), 0, size.width);
    if (shoulders > 0) {
      farFromThis(cv::Rect(0, 0, left, shoulders)) = 255;
      farFromThis(cv::Rect(right, 0, size.width - right, shoulders)) = 255;
    }
    far &= farFromThis;
  }
  prior.setTo(cv::GC_BGD, far);

  const float bottom = static_cast<float>(size.height) + 10.0f;
  for (const FaceFrame& f : frames) {
    // Probably person: the head with its hair, and a torso widening below the chin.
    const cv::Point headCentre = At(f.centreX, (f.headTop + f.chinY) * 0.5f);
    const cv::Size headAxes = cv::Size(At(0.68f * f.width, 0.55f * (f.chinY - f.headTop)));
    cv::ellipse(prior, headCentre, headAxes, 0, 0, 360, cv::GC_PR_FGD, cv::FILLED);
    const float c = f.centreX, w = f.width, y = f.chinY, h = f.height;
    const std::vector<cv::Point> torso = {At(c - 0.7f * w, y),          At(c + 0.7f * w, y),
                                          At(c + 1.9f * w, y + 1.4f * h), At(c + 1.9f * w, bottom),
                                          At(c - 1.9f * w, bottom),       At(c - 1.9f * w, y + 1.4f * h)};
    cv::fillConvexPoly(prior, torso, cv::GC_PR_FGD);
  }
  for (const FaceFrame& f : frames) {
    // Surely person: the inner face, the neck and the middle of the chest.
    cv::fillConvexPoly(prior, f.core, cv::GC_FGD);
    const float c = f.centreX, w = f.width, y = f.chinY, h = f.height;
    cv::rectangle(prior, At(c - 0.22f * w, y - 0.1f * h), At(c + 0.22f * w, y + 0.45f * h),
                  cv::GC_FGD, cv::FILLED);
    cv::rectangle(prior, At(c - 0.5f * w, y + 0.75f * h), At(c + 0.5f * w, y + 2.5f * h),
                  cv::GC_FGD, cv::FILLED);
  }
  return prior;
}

// Keeps the person regions joined to a seed and fills small holes in them.
cv::Mat CleanCut(const cv::Mat& person, const cv::Mat& seeds) {
  cv::Mat opened;
  cv::morphologyEx(person, opened, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  opened |= seeds;
  cv::Mat kept = KeepSeededRegions(opened, seeds);
  FillEnclosedHoles(kept, kPinholeShare);
  return kept;
}

}  // namespace

bool ComputeGrabCutPersonMask(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, cv::Mat& mask,
                       std::string& error) {
  mask.release();
  if (bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols < 16 || bgr.rows < 16) {
    error = "person mask needs an 8-bit colour picture of at least 16 x 16 pixels";
    return false;
  }
  if (faces.empty()) {
    error = "person mask: no face to seed the person from";
    return false;
  }
  try {
    const float scale = std::min(1.0f, static_cast<float>(kPersonMaskWorkSide) /
                                           static_cast<float>(std::max(bgr.cols, bgr.rows)));
    cv::Mat work = bgr;
    if (scale < 1.0f) cv::resize(bgr, work, cv::Size(), scale, scale, cv::INTER_AREA);

    std::vector<FaceFrame> frames;
    for (const FaceLandmarks& face : faces) frames.push_back(MeasureFace(face, scale));
    cv::Mat cut = BuildPrior(work.size(), frames);
    const cv::Mat seeds = cut == cv::GC_FGD;

    const int personLike = cv::countNonZero((cut & 1) != 0);  // GC_FGD and GC_PR_FGD are odd
    const int total = static_cast<int>(cut.total());
    if (personLike >= kMinSamples && total - personLike >= kMinSamples) {
      SeededGrabCut(work, cut, kGrabCutIterations);
    }
    const cv::Mat person = CleanCut((cut & 1) != 0, seeds);

    mask = UpsampleMaskToPhoto(bgr, work, person, 512.0 / 120.0, 2, kEdgeEps, true);
    return true;
  } catch (const cv::Exception& e) {
    mask.release();
    error = std::string("person mask failed: ") + e.what();
    return false;
  }
}

}  // namespace vesk::host::vision
