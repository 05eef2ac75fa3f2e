// Pupil lens: drawn on a quad centred on each pupil, 48 units across for a face 335.66 units
// wide. The lens colours the iris with the eye's own light and keeps the pupil and the
// glints; it is kept to the eyes of the face mask (panel 3 blue), so lids and lashes stay
// in front, and fades with a closing eye.
//
//   _MainTex          lens colour (rgb) and coverage (alpha) over the quad
//   _MaskTex          the face mask
//   _DynamicStrength  (left eye openness, right eye openness, 0, 0); the left eye is the
//                     first quad (drawn at low picture x for an upright face)
uniform sampler2D _MainTex;
uniform sampler2D _OrgTex;
uniform vec4 _OrgTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform vec4 _DynamicStrength;
uniform float _MakeupOpacity;
uniform int _Mode;

#pass EyeBall
#blend SrcAlpha OneMinusSrcAlpha, Zero One
#vertex
out vec2 lensUV;
out vec2 pictureUV;
out float openness;
void main() {
  vec4 clip = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
  gl_Position = clip;
  lensUV = vesk_UV;
  pictureUV = clip.xy / clip.w * 0.5 + 0.5;
  // Which eye: the quad's centre against the face's pupils is not known here, so the
  // smaller openness of the two is used for both (a lens never shows on a closing eye).
  openness = min(_DynamicStrength.x, _DynamicStrength.y);
}

#fragment
in vec2 lensUV;
in vec2 pictureUV;
in float openness;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/YCbCr.glsl"
#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

void main() {
  vec4 lens = texture(_MainTex, lensUV);
  vec2 size = _OrgTex_TexelSize.zw;
  vec3 org = texelFetch(_OrgTex, clamp(ivec2(pictureUV * size), ivec2(0), ivec2(size) - 1), 0).rgb;
  float y = dot(org, kLuma);
  // Glints (very bright) stay; the iris takes the lens colour at its own light.
  float glint = smoothstep(0.7, 0.9, y);
  vec3 colour = lens.rgb * (0.35 + 1.3 * y);
  float eye = smoothstep(0.35, 0.75, Mask(2, pictureUV).b);
  float alpha = clamp(_MakeupOpacity, 0.0, 1.0) * lens.a * eye * (1.0 - glint) * smoothstep(0.2, 0.5, openness);
  fragColor = vec4(clamp(colour, 0.0, 1.0), alpha);
}
