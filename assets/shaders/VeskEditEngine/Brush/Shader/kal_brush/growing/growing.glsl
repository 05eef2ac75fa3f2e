// A growing-ink stamp, painted into the free-brush mask (transparent black at first). The
// ink soaks outwards from the stamp centre: full _GrowingColor in the middle and a rim
// that bleeds unevenly, by a noise of the stamp's place on the target, so overlapping
// stamps merge into one line with a wet, ragged edge. The mask keeps the ink
// premultiplied, with its coverage in alpha.
//
//   _GrowingColor   the ink
#property _GrowingColor 0 0 0 1

uniform vec4 _GrowingColor;

#pass Stamp
#blend One OneMinusSrcAlpha
#vertex
out vec2 uv;
out vec2 place;
void main() {
  uv = vesk_UV;
  vec4 world = vesk_ObjectToWorld * vec4(vesk_Position, 1.0);
  place = world.xy;
  gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
}
#fragment
in vec2 uv;
in vec2 place;
out vec4 fragColor;
float Hash(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 q) {
  vec2 i = floor(q), f = fract(q);
  vec2 s = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1, 0)), s.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), s.x), s.y);
}
void main() {
  vec2 d = uv * 2.0 - 1.0;
  float r = length(d);
  float ragged = 0.78 + 0.22 * Noise(d * 4.0 + place * 0.05);
  float coverage = (1.0 - smoothstep(ragged - 0.12, ragged, r)) * _GrowingColor.a;
  fragColor = vec4(_GrowingColor.rgb * coverage, coverage);
}
