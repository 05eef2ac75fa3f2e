// An exact copy of the pixels a quad covers, from a picture of the target's size: each
// fragment takes the texel at its own place, whatever part of the target the quad
// covers (so a copy of a region needs no uv mapping).
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;

#pass PixelCopy
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;

#include "VeskEditEngine/IDPhoto/Include/OwnTexel.glsl"

void main() { fragColor = OwnTexel(); }
