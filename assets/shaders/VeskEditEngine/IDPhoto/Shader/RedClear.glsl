// Red-cast removal on its own (see the include). The component's preparation runs the
// same function inside the levels pass (AutoLevel), so the picture is read once.
// Alpha is kept.
#include "VeskEditEngine/IDPhoto/Include/RedClear.glsl"

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#pass RedClear
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;

void main() {
  vec4 c = texture(_MainTex, uv);
  fragColor = vec4(RedClear(c.rgb), c.a);
}
