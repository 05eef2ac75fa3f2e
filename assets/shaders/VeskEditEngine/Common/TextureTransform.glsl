// The copy behind textureTranfromMaterial: _MainTex turned counter-clockwise by "_Rotate"
// degrees (as RotateTexture), then mirrored left to right when "_FlipX" is 1 and top to
// bottom when "_FlipY" is 1. Serves platforms whose textures start at the top row.
#property _Rotate 0
#property _FlipX 0
#property _FlipY 0

uniform sampler2D _MainTex;
uniform float _Rotate;
uniform float _FlipX;
uniform float _FlipY;

#pass Transform
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;

float snapped(float v) { return abs(v - round(v)) < 1e-4 ? round(v) : v; }

void main() {
  vec2 p = uv;
  if (_FlipX > 0.5) p.x = 1.0 - p.x;
  if (_FlipY > 0.5) p.y = 1.0 - p.y;
  float a = radians(_Rotate);
  float c = snapped(cos(a));
  float s = snapped(sin(a));
  p -= 0.5;
  vec2 source = vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + 0.5;
  fragColor = texture(_MainTex, source);
}
