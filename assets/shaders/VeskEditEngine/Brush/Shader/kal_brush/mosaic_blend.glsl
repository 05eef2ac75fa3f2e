// The canvas and final-output material of the free-brush component: the source picture
// (_MainTex), the effect image (_CurrentEffectTexture, everything baked so far plus the
// direct brushes' strokes) and the mask (_MaskTexture, what the mask brushes painted).
// At most one keyword is on; without one the effect image shows as it is.
//
//   BLEND_MOSAIC_GRID          under the mask's red coverage, the effect image in square
//                              cells of _MosaicRange source pixels, one colour per cell
//                              (its centre pixel's), by _MosaicIntensity
//   BLEND_SOURCE_TEXTURE_MASK  under the coverage, _SourceMaskTexture (fitted to cover the
//                              picture through _SourceMaskScale) blended onto the effect
//                              image with the mode in _SourceMaskBlendMode, by
//                              _SourceMaskIntensity and the texture's alpha
//   BLEND_ERASING_MASK         under the coverage, the source picture again
//   BLEND_GROWINGINK           the mask holds ink (premultiplied, on transparent black),
//                              laid over the effect image
//
// Placement is that of the canvas: uv = quad uv * _MainTex_ST.xy + _MainTex_ST.zw, with
// _BackgroundColor outside the picture and under transparent parts of it.
#keywords BLEND_MOSAIC_GRID BLEND_SOURCE_TEXTURE_MASK BLEND_ERASING_MASK BLEND_GROWINGINK
#property _EffectIntensity 1
#property _MosaicIntensity 1
#property _MosaicRange 24
#property _SourceMaskScale 1 1 0 0
#property _SourceMaskIntensity 1
#property _SourceMaskBlendMode 0
#property _BackgroundColor 1 1 1 1

uniform sampler2D _MainTex;
uniform sampler2D _CurrentEffectTexture;
uniform sampler2D _MaskTexture;
uniform sampler2D _SourceMaskTexture;
uniform vec4 _MosaicTextureSize;
uniform vec4 _SourceMaskScale;
uniform vec4 _BackgroundColor;
uniform float _EffectIntensity;
uniform float _MosaicIntensity;
uniform float _MosaicRange;
uniform float _SourceMaskIntensity;
uniform float _SourceMaskBlendMode;

#include "VeskEditEngine/Common/Include/BlendModes.glsl"

#pass Compose
#vertex uv_st
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  vec2 p = clamp(uv, 0.0, 1.0);
  vec4 effect = texture(_CurrentEffectTexture, p);
  vec4 mask = texture(_MaskTexture, p);
  vec4 color = effect;
#if defined(BLEND_MOSAIC_GRID)
  vec2 size = max(_MosaicTextureSize.zw, vec2(1.0));
  float cell = max(_MosaicRange, 1.0);
  // The centre pixel's own colour, not a blend of four: a cell shows a colour of the
  // picture.
  vec2 centre = min(floor(p * size / cell) * cell + floor(cell * 0.5) + 0.5, size - 0.5);
  vec4 cellColor = texture(_CurrentEffectTexture, centre / size);
  color = mix(effect, cellColor, clamp(mask.r * _MosaicIntensity, 0.0, 1.0));
#elif defined(BLEND_SOURCE_TEXTURE_MASK)
  vec4 top = texture(_SourceMaskTexture, (p - 0.5) * _SourceMaskScale.xy + 0.5);
  vec3 blended = BlendColor(effect.rgb, top.rgb, int(_SourceMaskBlendMode + 0.5));
  color.rgb = mix(effect.rgb, blended, clamp(mask.r * _SourceMaskIntensity * top.a, 0.0, 1.0));
#elif defined(BLEND_ERASING_MASK)
  color = mix(effect, texture(_MainTex, p), clamp(mask.r, 0.0, 1.0));
#elif defined(BLEND_GROWINGINK)
  color = vec4(effect.rgb * (1.0 - mask.a) + mask.rgb, max(effect.a, mask.a));
#endif
  fragColor = inside ? vec4(mix(_BackgroundColor.rgb, color.rgb, color.a), max(color.a, _BackgroundColor.a))
                     : _BackgroundColor;
}
