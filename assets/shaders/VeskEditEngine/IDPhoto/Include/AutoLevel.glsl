// Automatic levels, the first correction of the source picture when the ID-photo component
// is prepared. "_LevelRangeMin" / "_LevelRangeMax" carry the measured black and white points
// (0..1) of red, green and blue in xyz (w holds the luminance levels, not needed here).
//
// Every channel goes through the same linear map, so the differences between channels all
// scale alike: hue is kept exactly and neutral tones stay neutral, whatever colour happens
// to be brightest in the picture (stretching each channel on its own turned a face magenta
// beside one bright green patch). The map runs from the darkest of the three black points
// to the brightest of the three white points, so no channel's highlights are clipped
// (luminance levels would: skin's red lies well above its luminance). It is also kept mild,
// since it runs at every setting: the black point moves up by at most "_MaxBlackPoint", the
// white point down to no less than "_MinWhitePoint", and the gain never exceeds
// "_MaxGain", so dark clothes and shadows keep their depth. A picture that already spans
// the range passes through unchanged.
#ifndef VESK_INCLUDE_AUTO_LEVEL
#define VESK_INCLUDE_AUTO_LEVEL
#property _LevelRangeMin 0 0 0 0
#property _LevelRangeMax 1 1 1 1
#property _MaxBlackPoint 0.03
#property _MinWhitePoint 0.75
#property _MaxGain 1.2

uniform vec4 _LevelRangeMin;
uniform vec4 _LevelRangeMax;
uniform float _MaxBlackPoint;
uniform float _MinWhitePoint;
uniform float _MaxGain;

vec3 AutoLevel(vec3 c) {
  vec3 lo = _LevelRangeMin.rgb, hi = _LevelRangeMax.rgb;
  float black = clamp(min(lo.r, min(lo.g, lo.b)), 0.0, _MaxBlackPoint);
  float white = clamp(max(hi.r, max(hi.g, hi.b)), max(_MinWhitePoint, black + 1.0 / 255.0), 1.0);
  float gain = min(1.0 / (white - black), _MaxGain);
  return clamp((c - black) * gain, 0.0, 1.0);
}
#endif
