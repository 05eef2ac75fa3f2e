// One sprite stamp, blended onto the picture with the mode of its BLEND_MODE_* keyword
// (none on: normal). The stamp image gives colour and coverage; _BackBufferTex is the
// picture the stamp lands on (a snapshot of the target taken when the stroke began, so
// the pass never reads the texture it writes), looked up at the fragment's own place.
//
//   _MainTex          the sprite image
//   _BackBufferTex    the picture under the stroke, of the target's size
//   _EffectIntensity  0 paints nothing, 1 the full stamp
#keywords BLEND_MODE_NORMAL BLEND_MODE_MULTIPLY BLEND_MODE_SCREEN BLEND_MODE_OVERLAY BLEND_MODE_HARDLIGHT BLEND_MODE_LINEARLIGHT
#property _EffectIntensity 1

uniform sampler2D _MainTex;
uniform sampler2D _BackBufferTex;
uniform vec4 _BackBufferTex_TexelSize;
uniform float _EffectIntensity;

#include "VeskEditEngine/Common/Include/BlendModes.glsl"

#pass Stamp
#blend SrcAlpha OneMinusSrcAlpha, One OneMinusSrcAlpha
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
#if defined(BLEND_MODE_SCREEN)
  const int mode = 1;
#elif defined(BLEND_MODE_MULTIPLY)
  const int mode = 2;
#elif defined(BLEND_MODE_OVERLAY)
  const int mode = 3;
#elif defined(BLEND_MODE_HARDLIGHT)
  const int mode = 4;
#elif defined(BLEND_MODE_LINEARLIGHT)
  const int mode = 5;
#else
  const int mode = 0;
#endif
  vec4 sprite = texture(_MainTex, uv);
  vec3 back = texture(_BackBufferTex, gl_FragCoord.xy * _BackBufferTex_TexelSize.xy).rgb;
  fragColor = vec4(BlendColor(back, sprite.rgb, mode), sprite.a * clamp(_EffectIntensity, 0.0, 1.0));
}
