// Gentle red-cast removal on skin, the second correction of the source picture. Skin is
// naturally red ahead of green and blue; how far ahead grows with its brightness (about a
// quarter of red, plus a little). Where skin's red leads the stronger of green and blue by
// more than that, it carries a red cast (flushed cheeks, a warm light, camera tint), and a
// share "_Strength" of the surplus is taken out of red.
//
// Only skin is touched: a pixel's weight is 1 inside the usual skin chroma (YCbCr, Cb
// "_SkinCb", Cr "_SkinCr", as low and high bounds) and falls to 0 over "_SkinSoftness"
// outside it, so red and orange clothes, lips of strong colour and a red background keep
// their colour, and no edge appears where the weight changes. Green and blue are kept.
#ifndef VESK_INCLUDE_RED_CLEAR
#define VESK_INCLUDE_RED_CLEAR
#property _Strength 0.35
#property _NormalLead 0.25
#property _NormalLeadBias 0.04
#property _SkinCb 0.33 0.53 0 0
#property _SkinCr 0.53 0.71 0 0
#property _SkinSoftness 0.03

uniform float _Strength;
uniform float _NormalLead;
uniform float _NormalLeadBias;
uniform vec4 _SkinCb;
uniform vec4 _SkinCr;
uniform float _SkinSoftness;

// 1 inside [range.x, range.y], 0 beyond a soft margin on either side.
float InsideSkinRange(float v, vec2 range) {
  return smoothstep(range.x - _SkinSoftness, range.x, v) * (1.0 - smoothstep(range.y, range.y + _SkinSoftness, v));
}

vec3 RedClear(vec3 c) {
  float cb = 0.5 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
  float cr = 0.5 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
  float skin = InsideSkinRange(cb, _SkinCb.xy) * InsideSkinRange(cr, _SkinCr.xy);
  float lead = c.r - max(c.g, c.b);
  float surplus = max(lead - (_NormalLead * c.r + _NormalLeadBias), 0.0);
  return vec3(c.r - surplus * _Strength * skin, c.g, c.b);
}
#endif
