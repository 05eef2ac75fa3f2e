/*
 * Places points evenly along a polyline in one forward walk over its running lengths, which works
 * because the targets only grow.
 */
#include "vision/polyline.h"

#include <algorithm>
#include <cmath>

namespace vesk::host::vision {

std::vector<cv::Point2f> ResampleByArcLength(const std::vector<cv::Point2f>& line, int count) {
  const auto length = [](cv::Point2f v) { return std::hypot(v.x, v.y); };
  std::vector<float> along(line.size(), 0.0f);
  for (size_t i = 1; i < line.size(); ++i) along[i] = along[i - 1] + length(line[i] - line[i - 1]);
  const float total = along.back();
  std::vector<cv::Point2f> out;
  out.reserve(count);
  size_t segment = 1;
  for (int k = 0; k < count; ++k) {
    // For (0,0), (4,0), (4,6) and a count of 3, the targets are 0, 5 and 10; the middle one lies
    // 1/6 into the second segment, at (4,1).
    const float target = total * k / (count - 1);
    while (segment + 1 < line.size() && along[segment] < target) ++segment;
    const float span = along[segment] - along[segment - 1];
    const float t = span > 0 ? (target - along[segment - 1]) / span : 0.0f;
    out.push_back(line[segment - 1] + (line[segment] - line[segment - 1]) * std::clamp(t, 0.0f, 1.0f));
  }
  return out;
}

}  // namespace vesk::host::vision
