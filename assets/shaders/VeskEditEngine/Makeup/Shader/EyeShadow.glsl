// Eye shadow: a soft multiply of the style's shadow colour over the lids and the crease,
// with a faint sheen on the lid's lit part; never over the eye itself (panel 3 blue).
//   _MainTex  shadow colour (rgb) and its spread (alpha) in the item's region
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"

#pass EyeShadow
#blend SrcAlpha OneMinusSrcAlpha, Zero One
#vertex
#include "VeskEditEngine/Common/Include/FaceMeshVertex.glsl"

#fragment
in vec2 faceUV;
in vec2 pictureUV;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/YCbCr.glsl"
#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"
#include "VeskEditEngine/Makeup/Include/MakeupItem.glsl"

void main() {
  vec4 t = Item();
  vec3 org = Org();
  float y = dot(org, kLuma);
  vec3 colour = org * mix(vec3(1.0), t.rgb * 1.15, 0.85) + vec3(0.06) * smoothstep(0.45, 0.8, y);
  float eyes = Mask(2, pictureUV).b;
  fragColor = vec4(clamp(colour, 0.0, 1.0), t.a * Strength() * (1.0 - smoothstep(0.1, 0.5, eyes)));
}
