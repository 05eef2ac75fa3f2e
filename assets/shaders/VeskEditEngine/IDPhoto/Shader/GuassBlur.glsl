// Separable Gaussian blur of the small copies. Pass 0 is a plain copy (the last step of
// the ID-photo blur chain), pass 1 blurs horizontally and pass 2 vertically. Both blur
// passes take 13 taps one source texel apart, weights of a Gaussian with sigma
// "_Sigma" texels (3 by default, about 1 % of the 400-wide copy), normalised to 1.
#property _Sigma 3

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _MainTex_TexelSize;
uniform float _Sigma;

vec4 Blur(vec2 uv, vec2 direction) {
  float k = -0.5 / max(_Sigma * _Sigma, 1e-4);
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int i = -6; i <= 6; ++i) {
    float w = exp(k * float(i * i));
    sum += texture(_MainTex, uv + direction * float(i)) * w;
    weights += w;
  }
  return sum / weights;
}

#pass Copy
#vertex uv_st
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}

#pass Horizontal
#vertex uv_st
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = Blur(uv, vec2(_MainTex_TexelSize.x, 0.0));
}

#pass Vertical
#vertex uv_st
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = Blur(uv, vec2(0.0, _MainTex_TexelSize.y));
}
