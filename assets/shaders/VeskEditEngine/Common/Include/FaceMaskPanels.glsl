// Lookups in the three-panel face mask. The including shader declares
// `uniform sampler2D _MaskTex;` and `uniform vec4 _MaskTex_TexelSize;`.
#ifndef VESK_INCLUDE_FACE_MASK_PANELS
#define VESK_INCLUDE_FACE_MASK_PANELS

// Panel `panel` (0..2) of the face mask at picture point p; the lookup stays half a texel
// inside its panel so the neighbouring panel never bleeds in.
vec4 Mask(int panel, vec2 p) {
  float panelWidth = _MaskTex_TexelSize.z / 3.0;
  if (panelWidth < 1.0) return vec4(0.0);
  float x = clamp(p.x * panelWidth, 0.5, panelWidth - 0.5) + float(panel) * panelWidth;
  return texture(_MaskTex, vec2(x * _MaskTex_TexelSize.x, clamp(p.y, 0.0, 1.0)));
}

// Skin weight of the face mask alone: panel 1 skin without the features of panel 3.
float SkinMaskAt(vec2 p) {
  vec4 features = Mask(2, p);
  return Mask(0, p).r * (1.0 - max(features.r, max(features.g, features.b)));
}

#endif
