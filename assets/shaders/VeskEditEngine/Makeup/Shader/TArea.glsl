// T-zone highlight: a screen of the style's highlight colour over the forehead centre,
// the nose bridge and the chin, kept to the skin panel.
//   _MainTex  highlight colour (rgb) and spread (alpha) in the item's region
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"

#pass TArea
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
  vec3 colour = 1.0 - (1.0 - org) * (1.0 - t.rgb * 0.6);
  float skin = Mask(0, pictureUV).r;
  fragColor = vec4(colour, t.a * Strength() * skin);
}
