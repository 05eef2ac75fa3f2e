// The small bilateral copy with the face mask's skin weight in its alpha: red, green and
// blue of "_MainTex" (the bilateral copy) and the skin of the face mask "_MaskTex" (panel 1
// without the features of panel 3) at the same place. The stages that sample rings and
// discs of surroundings read both with one fetch per tap.
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;

#pass SkinWeight
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

void main() {
  fragColor = vec4(texture(_MainTex, uv).rgb, SkinMaskAt(uv));
}
