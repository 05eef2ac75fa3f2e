// Eyebrow fill and shape: the style's brow colour multiplied into the picture, so skin
// between the hairs darkens to the brow tone while the hairs keep their own detail.
//   _MainTex  brow colour (rgb) and shape with hair strokes (alpha) in the item's region
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"

#pass Eyebrow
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
  float eyes = Mask(2, pictureUV).b;
  fragColor = vec4(org * t.rgb, t.a * Strength() * (1.0 - eyes));
}
