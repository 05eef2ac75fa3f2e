/*
 * Turns the face network's raw numbers into a short list of faces. The anchor grid is built once,
 * and its order ties each score and its run of values to a place in the square. Decoding drops
 * weak or degenerate answers, sorts the rest by score and then merges overlapping ones, which
 * relies on that sort.
 */
#include "vision/face_anchors.h"

#include <algorithm>
#include <cmath>

namespace vesk::host::vision {
namespace {

// Logits beyond this are clipped: the score is 1 or 0 either way, and exp stays finite.
constexpr float kLogitClip = 100.0f;

float IntersectionOverUnion(const cv::Rect2f& a, const cv::Rect2f& b) {
  const float common = (a & b).area();
  const float both = a.area() + b.area() - common;
  return both > 0 ? common / both : 0.0f;
}

}  // namespace

const std::vector<cv::Point2f>& DetectorAnchors() {
  static const std::vector<cv::Point2f> anchors = [] {
    std::vector<cv::Point2f> out;
    // (grid side, anchors per cell)
    for (const auto& [side, perCell] : {std::pair{16, 2}, std::pair{8, 6}}) {
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          // The loops give 16 * 16 * 2 = 512 centres, then 8 * 8 * 6 = 384; the first lies at 0.5
          // / 16 = 0.03125 both ways.
          for (int k = 0; k < perCell; ++k) out.emplace_back((x + 0.5f) / side, (y + 0.5f) / side);
        }
      }
    }
    return out;
  }();
  return anchors;
}

std::vector<DetectedFace> DecodeFaces(std::span<const float> scores, std::span<const float> values, float minScore,
                                      float overlap) {
  const std::vector<cv::Point2f>& anchors = DetectorAnchors();
  if (scores.size() != anchors.size() || values.size() != anchors.size() * kDetectorValues) return {};
  std::vector<DetectedFace> candidates;
  for (size_t i = 0; i < anchors.size(); ++i) {
    const float logit = std::clamp(scores[i], -kLogitClip, kLogitClip);
    const float score = 1.0f / (1.0f + std::exp(-logit));
    // Written as a negation so that a NaN score is dropped too; the size test below does the same.
    if (!(score >= minScore)) continue;
    const float* v = &values[i * kDetectorValues];
    const auto at = [&](float dx, float dy) {
      return cv::Point2f(anchors[i].x + dx / kDetectorInput, anchors[i].y + dy / kDetectorInput);
    };
    const cv::Point2f centre = at(v[0], v[1]);
    const float w = v[2] / kDetectorInput, h = v[3] / kDetectorInput;
    if (!(w > 0 && h > 0)) continue;
    DetectedFace face;
    face.score = score;
    face.box = cv::Rect2f(centre.x - w / 2, centre.y - h / 2, w, h);
    for (int k = 0; k < kDetectorKeyPoints; ++k) face.keyPoints[k] = at(v[4 + 2 * k], v[5 + 2 * k]);
    candidates.push_back(face);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const DetectedFace& a, const DetectedFace& b) { return a.score > b.score; });

  std::vector<DetectedFace> faces;
  std::vector<bool> taken(candidates.size(), false);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (taken[i]) continue;
    // The group's boxes and key points, weighted by their scores.
    DetectedFace merged = candidates[i];
    float weight = 0;
    cv::Point2f tl(0, 0), br(0, 0);
    std::array<cv::Point2f, kDetectorKeyPoints> keys{};
    for (size_t j = i; j < candidates.size(); ++j) {
      // Overlap is measured against the group's best box, not the running mean, so a group cannot
      // drift along a chain of boxes. Starting at i lets the best box join its own group while
      // `overlap` is below 1.
      if (taken[j] || IntersectionOverUnion(candidates[i].box, candidates[j].box) <= overlap) continue;
      taken[j] = true;
      const float s = candidates[j].score;
      weight += s;
      tl += candidates[j].box.tl() * s;
      br += candidates[j].box.br() * s;
      for (int k = 0; k < kDetectorKeyPoints; ++k) keys[k] += candidates[j].keyPoints[k] * s;
    }
    // Left edges 0.20 and 0.25 with scores 0.9 and 0.6 give (0.18 + 0.15) / 1.5 = 0.22.
    merged.box = cv::Rect2f(tl / weight, br / weight);
    for (int k = 0; k < kDetectorKeyPoints; ++k) merged.keyPoints[k] = keys[k] / weight;
    faces.push_back(merged);
  }
  return faces;
}

}  // namespace vesk::host::vision
