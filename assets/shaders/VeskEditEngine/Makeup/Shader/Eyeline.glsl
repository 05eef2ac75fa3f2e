// Eyeliner along the upper lash line. It follows the eye's openness: a nearly shut eye
// has no lash line where the texture draws it, so the liner fades out below half open.
//   _MainTex          liner colour (rgb) and line (alpha) in the item's region
//   _DynamicStrength  (left eye openness, right eye openness, 0, 0), 0..1
#include "VeskEditEngine/Makeup/Include/MakeupItemUniforms.glsl"
uniform vec4 _DynamicStrength;
#pass Eyeline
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
  vec3 colour = mix(Org(), t.rgb, 0.9);
  fragColor = vec4(colour, t.a * Strength() * open);
}
