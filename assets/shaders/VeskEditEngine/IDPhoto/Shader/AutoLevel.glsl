// The corrections of the source picture when the ID-photo component is prepared (see the
// includes). Pass 0 stretches the levels alone; pass 1 also removes the red cast from the
// stretched colour, so the picture is read and written once for both. Alpha is kept.
#include "VeskEditEngine/IDPhoto/Include/AutoLevel.glsl"
#include "VeskEditEngine/IDPhoto/Include/RedClear.glsl"

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#pass Stretch
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  fragColor = vec4(AutoLevel(c.rgb), c.a);
}

#pass StretchAndRedClear
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  fragColor = vec4(RedClear(AutoLevel(c.rgb)), c.a);
}
