// An exact copy of the pixels a quad covers: each fragment takes the texel of "_MainTex"
// at its own place moved by "_SourceOrigin" (pixels), whatever part of the target the quad
// covers. With the origin at 0 a region copies between pictures of the same size; with
// the origin at a window's corner the target receives that window of a larger picture.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _SourceOrigin;

#pass PixelCopy
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;

#include "VeskEditEngine/IDPhoto/Include/OwnTexel.glsl"

void main() { fragColor = TexelAt(ivec2(gl_FragCoord.xy) + ivec2(_SourceOrigin.xy)); }
