#pragma once

#include <algorithm>
#include <cmath>

namespace VeskEditEngine::Common {

// Relative float equality: |a - b| < max(1e-6 * max(|a|, |b|), 8 * smallest positive float).
// NaN is approximately nothing.
inline bool Approximately(float a, float b) {
  constexpr float kSmallest = 1.401298e-45f;  // the smallest positive (subnormal) float
  return std::abs(b - a) < std::max(0.000001f * std::max(std::abs(a), std::abs(b)), kSmallest * 8);
}

}  // namespace VeskEditEngine::Common
