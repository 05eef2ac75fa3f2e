// Edge-preserving (bilateral) blur that also makes the small copy: drawn into the
// 400-wide target, it samples the full-size source on a 5 x 5 grid around each target
// pixel. "_TextrueSize".xy is one texel of the target and "_BlurRadius" the grid step in
// target texels (1.5 at 400 wide), so the footprint is fixed in picture terms whatever
// the source size. Each tap is weighted by its distance (Gaussian over the grid) and by
// how close its colour is to the centre's (Gaussian of the colour difference, sigma
// "_ColorSigma"), so skin texture is smoothed while edges of eyes, lips and hair stay.
#property _BlurRadius 1.5
#property _TextrueSize 0.0025 0.0025 1 1
#property _ColorSigma 0.1

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _BlurRadius;
uniform vec4 _TextrueSize;
uniform float _ColorSigma;

#pass Bilateral
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 centre = texture(_MainTex, uv);
  vec2 tap = _TextrueSize.xy * _BlurRadius;
  float rangeScale = -0.5 / max(_ColorSigma * _ColorSigma, 1e-6);
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      vec3 c = texture(_MainTex, uv + vec2(float(i), float(j)) * tap).rgb;
      vec3 d = c - centre.rgb;
      float w = exp(-0.25 * float(i * i + j * j) + rangeScale * dot(d, d));
      sum += c * w;
      weights += w;
    }
  }
  fragColor = vec4(sum / weights, centre.a);
}
