/*
 * Computes stamp directions and arc lengths along a quadratic curve; the constructor derives the
 * speed coefficients that Speed, Length and InvertLength share.
 */
#include "brush/stroke_curve.h"

#include <cmath>

namespace VeskEditEngine::Brush::StrokeCurve {

float CalcAngle(vesk::Vector2 cur, vesk::Vector2 last) {
  const float dx = cur.x - last.x;
  const float dy = cur.y - last.y;
  // The absolute values give 0 to 90 degrees, which the branches place in the right quadrant: an
  // offset of (1, -1) gives 45, then 315.
  const float a = std::atan2(std::abs(dy), std::abs(dx)) * 180.0f / 3.1415927f;
  if (dx > 0) return dy >= 0 ? a : 360 - a;
  return dy >= 0 ? 180 - a : 180 + a;
}

Quadratic::Quadratic(vesk::Vector2 m0, vesk::Vector2 p1, vesk::Vector2 m1) : M0(m0), P1(p1), M1(m1) {
  const vesk::Vector2 a = M0 - P1 * 2 + M1;
  const vesk::Vector2 b = (P1 - M0) * 2;
  A = 4 * vesk::Vector2::Dot(a, a);
  B = 4 * vesk::Vector2::Dot(a, b);
  C = vesk::Vector2::Dot(b, b);
}

vesk::Vector2 Quadratic::At(float u) const {
  const float v = 1 - u;
  return M0 * (v * v) + P1 * (2 * u * v) + M1 * (u * u);
}

float Quadratic::Speed(float u) const { return std::sqrt(A * u * u + B * u + C); }

float Quadratic::Length(float u) const {
  if (A < 0.00001f) return 0;
  const float s = Speed(u);
  const float sa = std::sqrt(A), sc = std::sqrt(C);
  const float head = 2 * sa * (B * (s - sc) + 2 * A * u * s);
  // The 0.0001 keeps an exact zero out of the logarithm, as when B equals -2 * sa * sc.
  const float logs = std::log(std::abs(B + 2 * sa * sc + 0.0001f)) -
                     std::log(std::abs(2 * A * u + B + 2 * sa * s + 0.0001f));
  return (head + (B * B - 4 * A * C) * logs) / (8 * std::pow(A, 1.5f));
}

float Quadratic::InvertLength(float u, float l) const {
  float result = 0;
  float speed = Speed(u);
  for (int i = 0; speed >= 0.0001f && !std::isnan(speed) && !std::isnan(u); ++i) {
    result = u - (Length(u) - l) / speed;
    // Ends once a step changes u by less than 0.0001, or by count if it does not settle. If the
    // speed vanishes after a step, the last estimate is returned.
    if (i > 50 || std::abs(u - result) < 0.0001f) break;
    u = result;
    speed = Speed(u);
  }
  return result;
}

}  // namespace VeskEditEngine::Brush::StrokeCurve
