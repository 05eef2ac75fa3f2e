#ifndef VESK_INCLUDE_BLEND_MODES
#define VESK_INCLUDE_BLEND_MODES
// The six blend modes by their blend-mode number (Normal 0, Screen 1, Multiply 2,
// Overlay 3, HardLight 4, LinearLight 5; any other number blends as Normal). `base` is
// the picture, `top` the colour laid on it.
vec3 BlendColor(vec3 base, vec3 top, int mode) {
  vec3 multiplied = base * top;
  vec3 screened = 1.0 - (1.0 - base) * (1.0 - top);
  if (mode == 1) return screened;
  if (mode == 2) return multiplied;
  if (mode == 3) return mix(2.0 * multiplied, 1.0 - 2.0 * (1.0 - base) * (1.0 - top), step(0.5, base));
  if (mode == 4) return mix(2.0 * multiplied, 1.0 - 2.0 * (1.0 - base) * (1.0 - top), step(0.5, top));
  if (mode == 5) return clamp(base + 2.0 * top - 1.0, 0.0, 1.0);
  return top;
}

#endif
