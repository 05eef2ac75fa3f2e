// The corrections of the source picture when the ID-photo component is prepared (see the
// includes): the levels stretched, then the red cast removed from the stretched colour, in
// one pass, so the picture is read and written once for both. Alpha is kept.
#include "VeskEditEngine/IDPhoto/Include/AutoLevel.glsl"
#include "VeskEditEngine/IDPhoto/Include/RedClear.glsl"

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#pass StretchAndRedClear
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  fragColor = vec4(RedClear(AutoLevel(c.rgb)), c.a);
}
