// The on-screen quad that shows the working image itself (EditSceneBackgroundController's
// OriginalTextureBG). The quad covers the whole screen; the canvas lives inside it through
// the main texture's offset and tiling:
//   uv = screen uv * _MainTex_ST.xy + _MainTex_ST.zw
// so uv runs 0..1 across the picture and leaves 0..1 around it, where the quad shows
// "_BackgroundColor" instead of the clamped edge pixels. Drawn opaque: the working image
// has no meaningful alpha on screen.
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
  fragColor = inside ? vec4(texture(_MainTex, uv).rgb, 1.0) : _BackgroundColor;
}
