/*
 * Prepares the fixed data of the 2-D and 3-D line views; the points themselves are produced later
 * by the iterators in the headers. Each constructor checks its ends, picks the axis with the
 * largest difference to lead, and stores the steps and differences the iterators add up. A
 * rejected line keeps valid_ false, which makes its iterator start out finished.
 */
#include <cmath>
#include <string>

#include "algorithms/bresenham_2d.h"
#include "algorithms/bresenham_3d.h"
#include "platform/log/log.h"

namespace VeskCameraEngine {
namespace {

constexpr float kMax2D = 16777216.0f;  // 2^24: the last range where float x + 1 != x
constexpr double kMax3D = 1073741824.0;  // 2^30: keeps doubled differences far from overflow

bool usable(float v, double limit) { return std::isfinite(v) && std::fabs(static_cast<double>(v)) <= limit; }

std::string describe(vesk::Vector3 v) {
  std::string out = "(";
  out.append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ");
  out.append(std::to_string(v.z)).append(")");
  return out;
}

}  // namespace

Bresenham2D::Bresenham2D(vesk::Vector2 start, vesk::Vector2 end) {
  if (!usable(start.x, kMax2D) || !usable(start.y, kMax2D) || !usable(end.x, kMax2D) ||
      !usable(end.y, kMax2D)) {
    vesk::log::warning("Bresenham2D: line end outside the drawable range, no points: " +
                       describe({start.x, start.y, 0}) + " to " + describe({end.x, end.y, 0}));
    return;
  }
  valid_ = true;
  const float dx = std::fabs(end.x - start.x), dy = std::fabs(end.y - start.y);
  // Never 0, even for equal ends: a single-point line ends only because the first step carries the
  // lead past its end.
  const float sx = end.x - start.x >= 0 ? 1.0f : -1.0f;
  const float sy = end.y - start.y >= 0 ? 1.0f : -1.0f;
  xDrives_ = dx >= dy;
  if (xDrives_) {
    leadStart_ = start.x, leadEnd_ = end.x, leadStep_ = sx;
    sideStart_ = start.y, sideStep_ = sy;
    dLead_ = dx, dSide_ = dy;
  } else {
    leadStart_ = start.y, leadEnd_ = end.y, leadStep_ = sy;
    sideStart_ = start.x, sideStep_ = sx;
    dLead_ = dy, dSide_ = dx;
  }
  // Never positive, so the iterator's first update cannot move the side axis. From (0,0) to (4,2)
  // it is -4, and the points are (0,0), (1,0), (2,1), (3,1), (4,2).
  errorStart_ = 2 * (dSide_ - dLead_);
}

Bresenham3D::Bresenham3D(vesk::Vector3 p_start, vesk::Vector3 p_end, int p_steps) : steps_(p_steps) {
  const double scale = p_steps;
  const float ends[6] = {p_start.x, p_start.y, p_start.z, p_end.x, p_end.y, p_end.z};
  bool ok = p_steps >= 1;
  // Dividing the limit tests the scaled size before any scaling; p_steps 4 allows ends up to 2^28.
  for (float v : ends) ok = ok && usable(v, kMax3D / scale);
  if (!ok) {
    vesk::log::warning("Bresenham3D: unusable line, no points: " + describe(p_start) + " to " +
                       describe(p_end) + " in steps of 1/" + std::to_string(p_steps));
    // The iterator divides by steps_, so a rejected 0 must not stay there.
    steps_ = 1;
    return;
  }
  valid_ = true;
  for (int i = 0; i < 3; ++i) {
    // Scaling in float, then truncation toward zero, as the whole-number part.
    start_[i] = static_cast<int64_t>(ends[i] * static_cast<float>(p_steps));
    end_[i] = static_cast<int64_t>(ends[i + 3] * static_cast<float>(p_steps));
    const int64_t d = end_[i] - start_[i];
    twice_[i] = 2 * (d < 0 ? -d : d);
    sign_[i] = d > 0 ? 1 : d < 0 ? -1 : 0;
  }
  // The lead must have the largest difference because each side axis moves at most once per step;
  // ties go to the earlier axis.
  if (twice_[0] >= twice_[1] && twice_[0] >= twice_[2]) lead_ = 0, sideA_ = 1, sideB_ = 2;
  else if (twice_[1] >= twice_[2]) lead_ = 1, sideA_ = 0, sideB_ = 2;
  else lead_ = 2, sideA_ = 0, sideB_ = 1;
}

}  // namespace VeskCameraEngine
