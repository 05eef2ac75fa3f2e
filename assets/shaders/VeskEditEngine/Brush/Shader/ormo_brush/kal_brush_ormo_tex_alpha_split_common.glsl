// An impasto stamp: the stamp image holds the paint's relief in its grey, the paired
// alpha image (_MainTex_AlphaTex) the coverage in its grey. The colour is the picture's
// own at the stamp centre (from the snapshot _ColorTex), lit by the relief so thick paint
// shows its ridges.
//
//   _MainTex                    the relief image
//   _MainTex_AlphaTex           the coverage image
//   _ColorTex                   the picture snapshot (a third of the target's size)
//   _ColorTexUVAndTextureSize   the stamp centre in target pixels, the target size
//   _EffectIntensity            0 paints nothing, 1 the full stamp
#property _EffectIntensity 1

uniform sampler2D _MainTex;
uniform sampler2D _MainTex_AlphaTex;
uniform sampler2D _ColorTex;
uniform vec4 _ColorTexUVAndTextureSize;
uniform float _EffectIntensity;

#include "VeskEditEngine/Common/Include/PaintUnderStamp.glsl"

#pass Stamp
#blend SrcAlpha OneMinusSrcAlpha, One OneMinusSrcAlpha
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  float relief = texture(_MainTex, uv).r;
  float coverage = texture(_MainTex_AlphaTex, uv).r;
  vec3 paint = PaintUnderStamp();
  vec3 lit = clamp(paint * (0.7 + 0.4 * relief), 0.0, 1.0);
  fragColor = vec4(lit, coverage * clamp(_EffectIntensity, 0.0, 1.0));
}
