// Composes the saved ID-photo image. Colour is the displayed picture ("_MainTex", the
// component's OutputTexture); "_OrgTex" (the retouched picture before background and
// sticker) is bound for reference but not needed. Alpha is the foreground coverage:
// the largest of
//   - the warped person mask "_MaskTex" (red: 1 = person),
//   - the brush mask "_BurshMskTex" (red marks extra person area; black when the
//     background is kept, so the brush only widens a replaced background's cut-out),
//   - the sticker mask "_StickerMskTex" (the sticker alone on transparent black: its
//     alpha is the sticker's coverage).
// Only a PNG keeps this alpha; a JPEG drops it.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform sampler2D _OrgTex;
uniform sampler2D _MaskTex;
uniform sampler2D _BurshMskTex;
uniform sampler2D _StickerMskTex;

#pass Compose
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec3 colour = texture(_MainTex, uv).rgb;
  float person = texture(_MaskTex, uv).r;
  float brush = texture(_BurshMskTex, uv).r;
  float sticker = texture(_StickerMskTex, uv).a;
  fragColor = vec4(colour, clamp(max(person, max(brush, sticker)), 0.0, 1.0));
}
