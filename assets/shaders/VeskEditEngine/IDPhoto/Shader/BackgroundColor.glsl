// Background replacement. The person is kept and everything else is replaced, blended by
// the person's coverage so soft outlines (hair, shoulders) fade into the new background.
//
//   _MainTex          the retouched picture
//   _PortraitTexture  the prepared person mask: coverage in red (1 = person)
//   _BrushTex         the brush mask: red marks extra person area (black: no change)
//   _HasBrush         0 when no brush mask is set: it is not read
//   _HasPortrait      0 until a person mask has arrived: the picture then passes unchanged
//   _Mode             0 keeps the original background
//                     1 solid _Color1
//                     2 vertical gradient, _Color1 at the top to _Color2 at the bottom
//                     3 radial gradient, _Color1 in the centre to _Color2 in the corners
//                       (circular in picture pixels whatever the aspect)
//                     any other value keeps the original, like 0
//   _Color1, _Color2  background colours; their alpha is ignored (the result is opaque
//                     where the picture is)
#property _Color1 1 1 1 1
#property _Color2 1 1 1 1

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _PortraitTexture;
uniform sampler2D _BrushTex;
uniform float _HasPortrait;
uniform float _HasBrush;
uniform int _Mode;
uniform vec4 _Color1;
uniform vec4 _Color2;

vec3 Background(vec2 uv) {
  if (_Mode == 1) return _Color1.rgb;
  if (_Mode == 2) return mix(_Color2.rgb, _Color1.rgb, uv.y);
  vec2 halfSize = 0.5 * _MainTex_TexelSize.zw;
  float d = length((uv - 0.5) * _MainTex_TexelSize.zw) / length(halfSize);
  return mix(_Color1.rgb, _Color2.rgb, clamp(d, 0.0, 1.0));
}

#pass Background
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;

#include "VeskEditEngine/IDPhoto/Include/OwnTexel.glsl"

void main() {
  // The picture has the target's size: its own texel, without filtering.
  vec4 picture = OwnTexel();
  if (_HasPortrait < 0.5 || _Mode < 1 || _Mode > 3) {
    fragColor = picture;
    return;
  }
  float person = texture(_PortraitTexture, uv).r;
  if (_HasBrush > 0.5) person = max(person, texture(_BrushTex, uv).r);
  fragColor = vec4(mix(Background(uv), picture.rgb, clamp(person, 0.0, 1.0)), picture.a);
}
