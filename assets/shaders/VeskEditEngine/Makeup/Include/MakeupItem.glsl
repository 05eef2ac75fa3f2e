// What every makeup item reads: its style texture inside its region of the face, the
// original picture under it, its strength and the eye's openness. The including shader
// declares the uniforms of MakeupItemUniforms.glsl and the fragment inputs `faceUV` and
// `pictureUV`.
#ifndef VESK_INCLUDE_MAKEUP_ITEM
#define VESK_INCLUDE_MAKEUP_ITEM

// The style's texture at this point of the face; transparent outside the item's region.
// Item textures are drawn smaller than they are (a face is often a few hundred pixels
// wide) and have no mip chain: four taps across the pixel's footprint keep fine strokes
// (lashes, liner, brow hairs) from breaking into dots.
vec4 Item() {
  vec2 itemUV = (faceUV - _ClipRect.xy) * _ClipRect.zw;
  vec2 dx = dFdx(itemUV) * 0.25, dy = dFdy(itemUV) * 0.25;
  vec4 t = 0.25 * (texture(_MainTex, itemUV + dx + dy) + texture(_MainTex, itemUV + dx - dy) +
                   texture(_MainTex, itemUV - dx + dy) + texture(_MainTex, itemUV - dx - dy));
  vec2 inside = step(vec2(0.0), itemUV) * step(itemUV, vec2(1.0));
  t.a *= inside.x * inside.y;
  return t;
}

vec3 Org() {
  vec2 size = _OrgTex_TexelSize.zw;
  return texelFetch(_OrgTex, clamp(ivec2(pictureUV * size), ivec2(0), ivec2(size) - 1), 0).rgb;
}

float Strength() { return clamp(_MakeupOpacity, 0.0, 1.0); }

// The eye's openness on this side of the face (landmark 0's eye at low u).
float Openness(vec4 dynamicStrength) { return faceUV.x < 0.5 ? dynamicStrength.x : dynamicStrength.y; }

#endif
