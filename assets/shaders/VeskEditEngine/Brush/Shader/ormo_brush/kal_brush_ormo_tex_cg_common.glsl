// A painterly stamp (multi and oil brushes): the brush image gives the shape in its alpha
// and the bristle texture in its grey; the colour is the picture's own, read from the
// small snapshot _ColorTex at the stamp centre, so a stroke drags the colours under it.
//
//   _MainTex                    the stamp image
//   _ColorTex                   the picture snapshot (a third of the target's size)
//   _ColorTexUVAndTextureSize   the stamp centre in target pixels, the target size
//   _EffectIntensity            0 paints nothing, 1 the full stamp
#property _EffectIntensity 1

uniform sampler2D _MainTex;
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
  vec4 stamp = texture(_MainTex, uv);
  vec3 paint = PaintUnderStamp();
  // The bristles lighten and darken the paint a little around its own colour.
  vec3 shaded = clamp(paint * (0.9 + 0.2 * stamp.r), 0.0, 1.0);
  fragColor = vec4(shaded, stamp.a * clamp(_EffectIntensity, 0.0, 1.0));
}
