// The copy behind rotateMaterial: fills the target with _MainTex turned counter-clockwise
// by "_Rotate" degrees about its centre, stretched to the target. 360 (and 0) leave the
// picture as it is; for quarter turns the target has the turned picture's size, so each
// target pixel centre lands on a source pixel centre.
#property _Rotate 360

uniform sampler2D _MainTex;
uniform float _Rotate;

#pass Rotate
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;

// Quarter turns are exact: cos and sin snap to -1, 0 or 1.
float snapped(float v) { return abs(v - round(v)) < 1e-4 ? round(v) : v; }

void main() {
  float a = radians(_Rotate);
  float c = snapped(cos(a));
  float s = snapped(sin(a));
  // Target point p shows the source at p turned back by the angle.
  vec2 p = uv - 0.5;
  vec2 source = vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + 0.5;
  fragColor = texture(_MainTex, source);
}
