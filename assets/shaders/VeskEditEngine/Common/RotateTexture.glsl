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
#include "VeskEditEngine/Common/Include/Rotation.glsl"

void main() { fragColor = texture(_MainTex, TurnedSourcePoint(uv, _Rotate)); }
