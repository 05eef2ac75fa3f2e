// Gentle red-cast removal on skin, run once after the automatic levels. Skin is naturally
// red ahead of green and blue; how far ahead grows with its brightness (about a quarter of
// red, plus a little). Where skin's red leads the stronger of green and blue by more than
// that, it carries a red cast (flushed cheeks, a warm light, camera tint), and a share
// "_Strength" of the surplus is taken out of red.
//
// Only skin is touched: a pixel's weight is 1 inside the usual skin chroma (YCbCr, Cb
// "_SkinCb", Cr "_SkinCr", as low and high bounds) and falls to 0 over "_SkinSoftness"
// outside it, so red and orange clothes, lips of strong colour and a red background keep
// their colour, and no edge appears where the weight changes. Green, blue and alpha are
// kept.
#property _Strength 0.35
#property _NormalLead 0.25
#property _NormalLeadBias 0.04
#property _SkinCb 0.33 0.53 0 0
#property _SkinCr 0.53 0.71 0 0
#property _SkinSoftness 0.03

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Strength;
uniform float _NormalLead;
uniform float _NormalLeadBias;
uniform vec4 _SkinCb;
uniform vec4 _SkinCr;
uniform float _SkinSoftness;

#pass RedClear
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;

// 1 inside [range.x, range.y], 0 beyond a soft margin on either side.
float inside(float v, vec2 range) {
  return smoothstep(range.x - _SkinSoftness, range.x, v) * (1.0 - smoothstep(range.y, range.y + _SkinSoftness, v));
}

void main() {
  vec4 c = texture(_MainTex, uv);
  float cb = 0.5 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
  float cr = 0.5 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
  float skin = inside(cb, _SkinCb.xy) * inside(cr, _SkinCr.xy);
  float lead = c.r - max(c.g, c.b);
  float surplus = max(lead - (_NormalLead * c.r + _NormalLeadBias), 0.0);
  fragColor = vec4(c.r - surplus * _Strength * skin, c.g, c.b, c.a);
}
