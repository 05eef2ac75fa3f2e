// Shows the ID-photo result on the canvas: the on-screen quad's material, whose main
// texture is the component's OutputTexture (or the source while nothing is prepared).
// Placement follows the canvas quads: uv = screen uv * _MainTex_ST.xy + _MainTex_ST.zw,
// "_BackgroundColor" outside the picture; inside, the picture over that colour by its
// alpha.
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
