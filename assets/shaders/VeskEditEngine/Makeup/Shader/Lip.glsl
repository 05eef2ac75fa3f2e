// Lip colour, drawn through the face mesh and kept to the lips of the face mask (panel 3
// red), never over the teeth and mouth opening (panel 3 green).
//
//   _MainTex        the lip shape of the style (alpha) in the item's region ("_ClipRect")
//   _MakeupColor2   the lip colour; its alpha is the colour's full coverage
//   _Saturate       how much of the lips' own shading shows through the colour (0 flat)
//   _LipMode        0 matte: flat colour with the lips' shading; 1 gloss: the same with a
//                   wet highlight where "_ReflectTex" and the lips' own light agree
//   _ReflectTex     the gloss highlight pattern (red) in the item's region
//   _GassTex        the blurred small copy of the picture: the lips' mean light, against
//                   which their shading is measured
//   _MakeupOpacity  strength; 0 leaves the picture exactly as it is
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"
uniform sampler2D _GassTex;
uniform sampler2D _ReflectTex;
uniform vec4 _MakeupColor2;
uniform float _Saturate;
uniform int _LipMode;

#pass Lip
#blend SrcAlpha OneMinusSrcAlpha, Zero One
#vertex
#include "VeskEditEngine/Common/Include/FaceMeshVertex.glsl"

#fragment
in vec2 faceUV;
in vec2 pictureUV;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/YCbCr.glsl"
#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

void main() {
  vec2 itemUV = (faceUV - _ClipRect.xy) * _ClipRect.zw;
  vec2 inside = step(vec2(0.0), itemUV) * step(itemUV, vec2(1.0));
  float shape = texture(_MainTex, itemUV).a * inside.x * inside.y;
  vec4 mouth = Mask(2, pictureUV);
  float lips = mouth.r * (1.0 - smoothstep(0.02, 0.25, mouth.g));

  vec2 size = _OrgTex_TexelSize.zw;
  vec3 org = texelFetch(_OrgTex, clamp(ivec2(pictureUV * size), ivec2(0), ivec2(size) - 1), 0).rgb;
  float y = dot(org, kLuma);
  float meanY = max(dot(texture(_GassTex, pictureUV).rgb, kLuma), 0.04);
  // Shading relative to the lips' mean light, so darker creases and lit curves survive.
  float shade = mix(1.0, clamp(y / meanY, 0.55, 1.45), clamp(_Saturate, 0.0, 1.0));
  vec3 colour = _MakeupColor2.rgb * shade;
  float coverage = _MakeupColor2.a;
  if (_LipMode == 1) {
    float pattern = texture(_ReflectTex, itemUV).r;
    float lit = smoothstep(0.9, 1.3, y / meanY);
    colour += vec3(0.45) * pattern * (0.35 + 0.65 * lit);
  }
  float alpha = clamp(_MakeupOpacity, 0.0, 1.0) * coverage * shape * lips;
  fragColor = vec4(clamp(colour, 0.0, 1.0), alpha);
}
