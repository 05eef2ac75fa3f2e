// BaseMakeupMaterial: what an item draws before a package gives it a shader, and after a
// reset: nothing. It declares the properties every item material carries.
uniform sampler2D _MainTex;
uniform sampler2D _OrgTex;
uniform vec4 _ClipRect;
uniform float _MakeupOpacity;
uniform int _Mode;

#pass Base
#colormask 0
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
