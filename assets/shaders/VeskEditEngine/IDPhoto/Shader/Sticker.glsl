// A sticker image drawn on the placement quad with its own transparency, blended over
// what is there. Colour blends by the sticker's alpha; alpha accumulates as coverage, so
// drawn over transparent black the result's alpha is the sticker's coverage (the sticker
// mask) and its colour the sticker's colour times that coverage.
//
//   _MainTex    the sticker image (straight, not premultiplied alpha)
//   _AlphaMode  1 draws the sticker; 0 draws it fully transparent (nothing changes)

uniform sampler2D _MainTex;
uniform int _AlphaMode;

#pass Sticker
#blend SrcAlpha OneMinusSrcAlpha, One OneMinusSrcAlpha
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  c.a *= _AlphaMode == 1 ? 1.0 : 0.0;
  fragColor = c;
}
