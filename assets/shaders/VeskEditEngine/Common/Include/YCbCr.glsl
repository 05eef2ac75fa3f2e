// Luminance and the YCbCr colour space (BT.601 weights), as the skin and face shaders
// judge colour: x is luminance, y blue and z red chroma.
#ifndef VESK_INCLUDE_YCBCR
#define VESK_INCLUDE_YCBCR

const vec3 kLuma = vec3(0.299, 0.587, 0.114);

float Luma(vec3 c) { return dot(c, kLuma); }
vec3 ToYCbCr(vec3 c) {
  float y = Luma(c);
  return vec3(y, (c.b - y) * 0.5643, (c.r - y) * 0.7133);
}
vec3 FromYCbCr(vec3 v) {
  return vec3(v.x + 1.4020 * v.z, v.x - 0.3441 * v.y - 0.7141 * v.z, v.x + 1.7720 * v.y);
}

#endif
