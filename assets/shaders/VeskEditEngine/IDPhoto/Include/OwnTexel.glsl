// The texel of a picture of the target's size at the fragment's own place, unfiltered:
// what a pass that draws over only part of the target, or reads its input pixel for
// pixel, takes as "this pixel". The including shader declares `uniform sampler2D
// _MainTex;` and `uniform vec4 _MainTex_TexelSize;`.
#ifndef VESK_INCLUDE_OWN_TEXEL
#define VESK_INCLUDE_OWN_TEXEL

vec4 OwnTexel() {
  ivec2 size = ivec2(_MainTex_TexelSize.zw);
  return texelFetch(_MainTex, clamp(ivec2(gl_FragCoord.xy), ivec2(0), size - 1), 0);
}

#endif
