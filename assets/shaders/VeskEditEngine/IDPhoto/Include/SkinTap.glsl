// One tap of the skin-weighted bilateral copy: colour in rgb, the face mask's skin weight
// in alpha. The copy is drawn finely enough (two texels a side to each of the small
// copy's) that the nearest texel stands for a filtered fetch, at a fraction of its cost. The including
// shader declares `uniform sampler2D _SkinBilateralTex;` and its `_TexelSize`.
#ifndef VESK_INCLUDE_SKIN_TAP
#define VESK_INCLUDE_SKIN_TAP

vec4 SkinTap(vec2 p) {
  ivec2 size = ivec2(_SkinBilateralTex_TexelSize.zw);
  return texelFetch(_SkinBilateralTex, clamp(ivec2(p * _SkinBilateralTex_TexelSize.zw), ivec2(0), size - 1), 0);
}

#endif
