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

void main() {
  ivec2 size = ivec2(_MainTex_TexelSize.zw);
  fragColor = texelFetch(_MainTex, clamp(ivec2(gl_FragCoord.xy), ivec2(0), size - 1), 0);
}
