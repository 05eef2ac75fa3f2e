// Blusher: the style's cheek colour laid over the cheeks with the skin's own light, kept
// to the skin panel away from eyes and lips. The item is drawn twice, so the texture's
// alpha is half the intended depth of colour.
//   _MainTex  blush colour (rgb) and spread (alpha) in the item's region
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"

#pass Blusher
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
  vec4 features = Mask(2, pictureUV);
  float skin = Mask(0, pictureUV).r * (1.0 - max(features.r, features.b));
  vec3 colour = t.rgb * (0.55 + 0.65 * y);
  fragColor = vec4(clamp(colour, 0.0, 1.0), t.a * Strength() * skin);
}
