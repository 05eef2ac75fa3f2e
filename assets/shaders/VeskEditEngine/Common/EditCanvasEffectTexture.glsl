// The on-screen quad that shows an edit component's output (EditSceneBackgroundController's
// EffectTextureBG); a component makes its output material from this shader with its result
// as the main texture. Placement is that of EditCanvasOriginalTexture:
//   uv = screen uv * _MainTex_ST.xy + _MainTex_ST.zw
// with "_BackgroundColor" outside the picture. Inside, the output is laid over
// "_BackgroundColor" by its alpha, so a picture whose background was cut away shows the
// canvas colour through it rather than black.
#property _BackgroundColor 1 1 1 1

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _BackgroundColor;

#pass Canvas
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  vec4 picture = texture(_MainTex, uv);
  fragColor = inside ? vec4(mix(_BackgroundColor.rgb, picture.rgb, picture.a), 1.0) : _BackgroundColor;
}
