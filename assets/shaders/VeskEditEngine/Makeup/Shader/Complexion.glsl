// ComplexionMaterial: the skin through a colour lookup, drawn through the face mesh and
// kept to the skin panel of the face mask (panel 1 red, without the eye and lip regions of
// panel 3). "_ColorSkinTex" is a 16 x 16 x 16 lookup laid out as sixteen 16 x 16 tiles side
// by side (256 x 16), red along x inside a tile, green along y, blue choosing the tile; the
// two nearest tiles are mixed. Without a lookup texture nothing changes.
//
//   _MainTex         the unchanged picture (the same picture as the target)
//   _MakeupOpacity   0 leaves the picture exactly as it is; 1 the full lookup
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _ColorSkinTex;
uniform vec4 _ColorSkinTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform float _MakeupOpacity;
uniform int _Mode;

#pass Complexion
#blend SrcAlpha OneMinusSrcAlpha, Zero One
#vertex
out vec2 pictureUV;
void main() {
  vec4 clip = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
  gl_Position = clip;
  pictureUV = clip.xy / clip.w * 0.5 + 0.5;
}

#fragment
in vec2 pictureUV;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

vec3 Lookup(vec3 c) {
  float b = clamp(c.b, 0.0, 1.0) * 15.0;
  float b0 = floor(b), b1 = min(b0 + 1.0, 15.0);
  vec2 inTile = (clamp(c.rg, 0.0, 1.0) * 15.0 + 0.5) / vec2(256.0, 16.0);
  vec3 lo = texture(_ColorSkinTex, inTile + vec2(b0 * 16.0 / 256.0, 0.0)).rgb;
  vec3 hi = texture(_ColorSkinTex, inTile + vec2(b1 * 16.0 / 256.0, 0.0)).rgb;
  return mix(lo, hi, b - b0);
}

void main() {
  vec2 size = _MainTex_TexelSize.zw;
  vec4 org = texelFetch(_MainTex, clamp(ivec2(pictureUV * size), ivec2(0), ivec2(size) - 1), 0);
  vec4 features = Mask(2, pictureUV);
  float skin = Mask(0, pictureUV).r * (1.0 - max(features.r, features.b));
  float usable = step(255.5, _ColorSkinTex_TexelSize.z) * step(15.5, _ColorSkinTex_TexelSize.w);
  fragColor = vec4(Lookup(org.rgb), clamp(_MakeupOpacity, 0.0, 1.0) * skin * usable);
}
