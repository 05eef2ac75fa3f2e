// Turning texture coordinates about the centre of the picture.
#ifndef VESK_INCLUDE_ROTATION
#define VESK_INCLUDE_ROTATION

// Quarter turns are exact: cos and sin snap to -1, 0 or 1.
float snapped(float v) { return abs(v - round(v)) < 1e-4 ? round(v) : v; }

// The source point that target point `p` (0..1) shows when the picture is turned
// counter-clockwise by `degrees`: p turned back by the angle.
vec2 TurnedSourcePoint(vec2 p, float degrees) {
  float a = radians(degrees);
  float c = snapped(cos(a));
  float s = snapped(sin(a));
  p -= 0.5;
  return vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + 0.5;
}

#endif
