#pragma once

#include "platform/math/vector.h"

// The geometry a stroke is made of: stamp angles and the arc length of the quadratic
// curves that smooth a stroke.
namespace VeskEditEngine::Brush::StrokeCurve {

// Direction from `last` to `cur` in degrees, 0 along +x, counter-clockwise, in [0, 360).
// Equal points give 180.
float CalcAngle(vesk::Vector2 cur, vesk::Vector2 last);

// A quadratic curve B(u) = (1 - u)^2 M0 + 2u(1 - u) P1 + u^2 M1 with the coefficients of
// its squared speed |B'(u)|^2 = A u^2 + B u + C.
struct Quadratic {
  vesk::Vector2 M0, P1, M1;
  float A = 0, B = 0, C = 0;

  Quadratic(vesk::Vector2 m0, vesk::Vector2 p1, vesk::Vector2 m1);
  vesk::Vector2 At(float u) const;
  float Speed(float u) const;
  // Arc length from u = 0 to `u` (closed form); 0 for a curve without bend (A ~ 0).
  float Length(float u) const;
  // The parameter at arc length `l`, by Newton's method from `u`; 0 where the speed
  // vanishes.
  float InvertLength(float u, float l) const;
};

}  // namespace VeskEditEngine::Brush::StrokeCurve
