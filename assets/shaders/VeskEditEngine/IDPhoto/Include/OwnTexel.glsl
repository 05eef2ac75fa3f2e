// Unfiltered texels of "_MainTex" by pixel: what a pass that draws over only part of the
// target, or reads its input pixel for pixel, takes as "this pixel". The including shader
// declares `uniform sampler2D _MainTex;` and `uniform vec4 _MainTex_TexelSize;`.
#ifndef VESK_INCLUDE_OWN_TEXEL
#define VESK_INCLUDE_OWN_TEXEL

// The texel at `pixel`, clamped to the texture.
vec4 TexelAt(ivec2 pixel) {
  ivec2 size = ivec2(_MainTex_TexelSize.zw);
  return texelFetch(_MainTex, clamp(pixel, ivec2(0), size - 1), 0);
}

// The texel at the fragment's own place, for a picture of the target's size.
vec4 OwnTexel() { return TexelAt(ivec2(gl_FragCoord.xy)); }

#endif
