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
#include "VeskEditEngine/Common/Include/Rotation.glsl"

void main() {
  vec2 p = uv;
  if (_FlipX > 0.5) p.x = 1.0 - p.x;
  if (_FlipY > 0.5) p.y = 1.0 - p.y;
  fragColor = texture(_MainTex, TurnedSourcePoint(p, _Rotate));
}
