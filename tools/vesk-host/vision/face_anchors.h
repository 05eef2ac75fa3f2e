#pragma once

#include <array>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// The face detector network's fixed grid of anchors and the decoding of its answers.
// The network reads a 128 x 128 square and answers, for each of 896 anchors, a score (a
// logit) and 16 numbers: the box centre offset and size, then six key points, all in input
// pixels relative to the anchor's centre. Anchors sit at the centres of a 16 x 16 grid (two
// per cell) and an 8 x 8 grid (six per cell, the three coarser layers of stride 16 sharing
// it), in that order.
constexpr int kDetectorInput = 128;
constexpr int kDetectorAnchors = 896;
constexpr int kDetectorValues = 16;
constexpr int kDetectorKeyPoints = 6;

// The key points, as the subject sees them: their right eye is on the picture's left.
enum class FaceKeyPoint : int { kRightEye, kLeftEye, kNoseTip, kMouth, kRightEar, kLeftEar };

// Anchor centres in 0..1 of the input square, x right and y down.
const std::vector<cv::Point2f>& DetectorAnchors();

// One detected face in 0..1 of the input square.
struct DetectedFace {
  float score = 0;  // 0..1
  cv::Rect2f box;
  std::array<cv::Point2f, kDetectorKeyPoints> keyPoints;
};

// Decodes the network's `scores` (kDetectorAnchors logits) and `values` (kDetectorAnchors
// x kDetectorValues) into faces scoring at least `minScore`, merged by weighted non-maximum
// suppression: each group of boxes overlapping the best remaining one by more than
// `overlap` (intersection over union) becomes one face, the score-weighted mean of the
// group, with the best one's score. Best first.
std::vector<DetectedFace> DecodeFaces(std::span<const float> scores, std::span<const float> values, float minScore,
                                      float overlap);

}  // namespace vesk::host::vision
