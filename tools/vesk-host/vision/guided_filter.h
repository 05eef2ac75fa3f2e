#pragma once

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// Edge-aware smoothing of `src` steered by the grey picture `guide` (He, Sun and Tang's
// guided filter with a grey guide): the output follows the guide's edges where `src`
// changes and equals `src` where it is flat. Both inputs are single-channel and the same
// size; the guide is 8-bit or float in 0..1, `src` float. Returns float.
//   radius  the box radius in pixels; eps  the edge threshold on the guide's variance.
cv::Mat GuidedFilter(const cv::Mat& guide, const cv::Mat& src, int radius, double eps);

// The fast variant for a large picture: the filter's coefficients are computed on small
// copies (`guideSmall`, `srcSmall`, radius in their pixels) and applied to the full-size
// 8-bit guide, so the edges come from the full-size picture while the work stays that of
// the small one. Returns the 8-bit result (src 0..1 mapped to 0..255) at the guide's size.
cv::Mat GuidedUpsample(const cv::Mat& guide, const cv::Mat& guideSmall, const cv::Mat& srcSmall,
                       int radius, double eps);

// A binary person mask (8-bit, 0 or 255) made on `work`, a reduced (or same-size) copy of
// the BGR photo `bgr`, brought to the photo's size along its edges: GuidedUpsample steered
// by the photos' greys, the radius scaled with the work size (`radiusPer512` pixels per
// 512). `smoothSteps` first takes the stair steps off a blocky cut. Returns 8-bit.
cv::Mat UpsampleMaskToPhoto(const cv::Mat& bgr, const cv::Mat& work, const cv::Mat& person, double radiusPer512,
                            int minRadius, double eps, bool smoothSteps);

}  // namespace vesk::host::vision
