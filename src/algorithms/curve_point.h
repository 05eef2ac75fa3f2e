#pragma once

#include <cstdint>

namespace VeskEditEngine::Common::Curve {

enum class enumCurveChannel : int32_t { emCurveChannelR = 0, emCurveChannelG = 1, emCurveChannelB = 2, emCurveChannelA = 3 };

// A control point of a tone curve, in levels 0..255. Ordering and == look at x only, so
// points sort and match by level; Equals compares both coordinates.
struct CurvePoint {
  int32_t x = 0;
  int32_t y = 0;

  constexpr bool operator<(const CurvePoint& other) const { return x < other.x; }
  constexpr bool operator>(const CurvePoint& other) const { return x > other.x; }
  constexpr bool operator==(const CurvePoint& other) const { return x == other.x; }
  constexpr bool operator!=(const CurvePoint& other) const { return x != other.x; }
  constexpr bool Equals(const CurvePoint& other) const { return x == other.x && y == other.y; }
};

}  // namespace VeskEditEngine::Common::Curve
