// Gentle red-cast removal, run once after the automatic levels. Skin is naturally red
// ahead of green and blue; how far ahead grows with its brightness (about a quarter of
// red, plus a little). Where red leads the stronger of green and blue by more than that,
// the pixel carries a red cast (flushed cheeks, a warm light, camera tint), and a share
// "_Strength" of the surplus is taken out of red. Neutral colours, ordinary skin and
// every pixel whose red does not lead pass through unchanged; the change is continuous,
// so no edge appears where the cast begins. Green, blue and alpha are kept.
#property _Strength 0.35
#property _NormalLead 0.25
#property _NormalLeadBias 0.04

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Strength;
uniform float _NormalLead;
uniform float _NormalLeadBias;

#pass RedClear
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  float lead = c.r - max(c.g, c.b);
  float surplus = max(lead - (_NormalLead * c.r + _NormalLeadBias), 0.0);
  fragColor = vec4(c.r - surplus * _Strength, c.g, c.b, c.a);
}
