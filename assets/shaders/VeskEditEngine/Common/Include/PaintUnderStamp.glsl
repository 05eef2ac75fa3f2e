// The picture's own colour under a painterly stamp: the snapshot _ColorTex read at the
// stamp centre. The including shader declares
//   uniform sampler2D _ColorTex;
//   uniform vec4 _ColorTexUVAndTextureSize;   // stamp centre in target pixels, target size
#ifndef VESK_INCLUDE_PAINT_UNDER_STAMP
#define VESK_INCLUDE_PAINT_UNDER_STAMP

vec3 PaintUnderStamp() {
  vec2 centre = _ColorTexUVAndTextureSize.xy / max(_ColorTexUVAndTextureSize.zw, vec2(1.0));
  return texture(_ColorTex, clamp(centre, 0.0, 1.0)).rgb;
}

#endif
