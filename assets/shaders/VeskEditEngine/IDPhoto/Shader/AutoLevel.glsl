// Automatic levels, run once on the source picture when the ID-photo component is
// prepared. "_LevelRangeMin" / "_LevelRangeMax" carry the measured black and white points
// of red, green and blue in xyz (0..1; w holds the luminance levels, which the stretch
// does not need). Each colour channel is stretched linearly so that its black point maps
// to 0 and its white point to 1, clamped. A channel whose range was too narrow to stretch
// arrives as 0..1 and passes through unchanged. Alpha is kept.
#property _LevelRangeMin 0 0 0 0
#property _LevelRangeMax 1 1 1 1

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _LevelRangeMin;
uniform vec4 _LevelRangeMax;

#pass Stretch
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, uv);
  vec3 lo = _LevelRangeMin.rgb;
  vec3 span = max(_LevelRangeMax.rgb - lo, vec3(1.0 / 255.0));
  fragColor = vec4(clamp((c.rgb - lo) / span, 0.0, 1.0), c.a);
}
