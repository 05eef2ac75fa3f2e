#include "runner/compliance_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "face_model/eye_mouth_state.h"
#include "runner/face_choice.h"
#include "runner/number_text.h"

namespace vesk::host {
namespace {

// Limits of a head that faces the camera, in degrees.
constexpr double kMaxRoll = 8, kMaxYaw = 15, kMaxPitch = 15;
// Eye openness (the engine's measure, 0 shut ... 1 open) and the inner lip gap over the
// nose length (the engine closes a mouth below 0.07).
constexpr double kMinEyeOpen = 0.5, kMaxMouthGap = 0.12;
// The face's mean luminance and its spread, on 0..255.
constexpr double kMinExposure = 80, kMaxExposure = 215, kMinContrast = 12, kMaxContrast = 80;
// The spread of the Laplacian over the face, scaled to eyes 64 pixels apart: the sample
// portrait, a little soft, measures about 12, a sharp drawn face about 19, and the same
// face blurred by 3 pixels at that scale under 2.
constexpr double kMinSharpness = 6;
// Photo pixels per result pixel: below 1 the result is enlarged.
constexpr double kMinResolution = 0.9;
// The background's colour spread (mean of the channels' standard deviations).
constexpr double kMaxBackgroundSpread = 10;

double Degrees(float radians) { return std::abs(radians) * 180.0 / std::numbers::pi; }

ComplianceRule AtMost(std::string name, double value, std::string unit, double limit, int decimals = 1) {
  return {std::move(name), value, std::move(unit), "at most " + Decimal(limit, decimals), value <= limit};
}
ComplianceRule AtLeast(std::string name, double value, std::string unit, double limit, int decimals = 1) {
  return {std::move(name), value, std::move(unit), "at least " + Decimal(limit, decimals), value >= limit};
}
ComplianceRule Within(std::string name, double value, std::string unit, double low, double high, int decimals = 1) {
  return {std::move(name), value, std::move(unit), Decimal(low, decimals) + " to " + Decimal(high, decimals),
          value >= low && value <= high};
}

}  // namespace

std::vector<ComplianceRule> CheckCompliance(const ComplianceInputs& in) {
  std::vector<ComplianceRule> rules;
  rules.push_back({"one face", static_cast<double>(in.faces), "faces", "1", in.faces == 1});
  if (in.format && in.plan) {
    rules.push_back(Within("head height", in.plan->headMm, "mm", in.format->headMinMm, in.format->headMaxMm));
    rules.push_back(Within("eye line", in.plan->eyeMm, "mm above the bottom", in.format->eyeMinMm, in.format->eyeMaxMm));
    rules.push_back(AtLeast("resolution", 1.0 / in.plan->scale, "photo pixels per pixel", kMinResolution, 2));
  }

  const std::vector<cv::Point2f> photoPoints = FacePixels(in.face, in.photoSize);
  // Roll is measured from the eyes, which is what levelling corrects; yaw and pitch come
  // from the host's head pose.
  rules.push_back(AtMost("roll", in.levelled ? 0.0 : std::abs(EyeLineDegrees(photoPoints)), "degrees", kMaxRoll));
  rules.push_back(AtMost("yaw", Degrees(in.face.yaw), "degrees", kMaxYaw));
  rules.push_back(AtMost("pitch", Degrees(in.face.pitch), "degrees", kMaxPitch));

  std::vector<vesk::Vector2> landmarks;
  for (const cv::Point2f& p : photoPoints) landmarks.push_back({p.x, p.y});
  const vesk::Vector2 open = VeskEditEngine::ComputeEyeOpenFactor(landmarks);
  rules.push_back(AtLeast("eyes open", std::min(open.x, open.y), "", kMinEyeOpen, 2));
  const double nose = cv::norm(photoPoints[43] - photoPoints[49]);
  const double gap = nose > 0 ? cv::norm(photoPoints[98] - photoPoints[102]) / nose : 1.0;
  rules.push_back(AtMost("mouth closed", gap, "lip gap over nose length", kMaxMouthGap, 2));

  // The face in the delivered picture.
  std::vector<cv::Point> outline;
  for (int i = 0; i <= 42; ++i) {
    const cv::Point2f p = in.plan ? TransformPoint(in.plan->transform, photoPoints[static_cast<size_t>(i)])
                                  : photoPoints[static_cast<size_t>(i)];
    outline.emplace_back(cvRound(p.x), cvRound(p.y));
  }
  std::vector<cv::Point> hull;
  cv::convexHull(outline, hull);
  cv::Mat faceArea(in.result.size(), CV_8U, cv::Scalar(0));
  cv::fillConvexPoly(faceArea, hull, cv::Scalar(255));
  cv::Mat grey, bgr;
  cv::cvtColor(in.result, bgr, cv::COLOR_BGRA2BGR);
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::Scalar mean, spread;
  cv::meanStdDev(grey, mean, spread, faceArea);
  rules.push_back(Within("face exposure", mean[0], "mean luminance", kMinExposure, kMaxExposure, 0));
  rules.push_back(Within("face contrast", spread[0], "luminance deviation", kMinContrast, kMaxContrast, 0));

  // Sharpness on the face scaled to a fixed size, so it does not depend on the format.
  const cv::Rect box = cv::boundingRect(hull) & cv::Rect(0, 0, grey.cols, grey.rows);
  double sharpness = 0;
  if (box.area() > 0) {
    const double eyes = cv::norm(photoPoints[74] - photoPoints[77]) * (in.plan ? in.plan->scale : 1.0);
    const double toFixed = eyes > 0 ? 64.0 / eyes : 1.0;
    cv::Mat face, area, laplacian;
    cv::resize(grey(box), face, cv::Size(), toFixed, toFixed, toFixed < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::resize(faceArea(box), area, face.size(), 0, 0, cv::INTER_NEAREST);
    cv::Laplacian(face, laplacian, CV_32F);
    cv::Scalar lapMean, lapSpread;
    cv::meanStdDev(laplacian, lapMean, lapSpread, area);
    sharpness = lapSpread[0];
  }
  rules.push_back(AtLeast("sharpness", sharpness, "Laplacian deviation", kMinSharpness));

  std::vector<cv::Mat> channels;
  cv::split(in.result, channels);
  const cv::Mat background = channels[3] < 13;
  if (cv::countNonZero(background) > 0) {
    cv::meanStdDev(bgr, mean, spread, background);
    rules.push_back(AtMost("background uniformity", (spread[0] + spread[1] + spread[2]) / 3, "colour deviation",
                           kMaxBackgroundSpread));
  } else {
    rules.push_back({"background uniformity", 0, "colour deviation", "some background to see", false});
  }
  return rules;
}

std::string ComplianceJson(const std::string& photo, const ComplianceInputs& in, const std::vector<ComplianceRule>& rules) {
  nlohmann::json report;
  report["photo"] = photo;
  if (in.format) {
    report["format"] = {{"name", in.format->name}, {"width_mm", in.format->widthMm}, {"height_mm", in.format->heightMm}};
  }
  report["passed"] = std::all_of(rules.begin(), rules.end(), [](const ComplianceRule& r) { return r.pass; });
  report["rules"] = nlohmann::json::array();
  for (const ComplianceRule& r : rules) {
    report["rules"].push_back({{"name", r.name}, {"value", std::round(r.value * 1000) / 1000}, {"unit", r.unit},
                               {"limit", r.limit}, {"pass", r.pass}});
  }
  return report.dump(2) + "\n";
}

std::string ComplianceSummary(const std::vector<ComplianceRule>& rules) {
  const auto passed = std::count_if(rules.begin(), rules.end(), [](const ComplianceRule& r) { return r.pass; });
  std::string summary = std::to_string(passed) + " of " + std::to_string(rules.size()) + " rules pass";
  std::string fails;
  for (const ComplianceRule& r : rules) {
    if (!r.pass) fails += (fails.empty() ? "" : ", ") + r.name + " " + Decimal(r.value, 2) + " (" + r.limit + ")";
  }
  return fails.empty() ? summary : summary + "; fails: " + fails;
}

}  // namespace vesk::host
