// Eyelashes above the upper lid and a few below the lower one, as fine dark strokes; like
// the liner they fade with a closing eye.
//   _MainTex          lash colour (rgb) and strokes (alpha) in the item's region
//   _DynamicStrength  (left eye openness, right eye openness, 0, 0), 0..1
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"
uniform vec4 _DynamicStrength;
#pass Eyelash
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
  float open = smoothstep(0.2, 0.6, Openness(_DynamicStrength));
  fragColor = vec4(t.rgb, t.a * Strength() * open);
}
