// The local mean of the main texture around a point. The including shader declares
// `uniform sampler2D _MainTex;` and `uniform vec4 _MainTex_TexelSize;`.
#ifndef VESK_INCLUDE_LOCAL_MEAN
#define VESK_INCLUDE_LOCAL_MEAN

// Mean of four bilinear taps `r` pixels away diagonally (a 3 x 3 binomial at r = 0.5).
vec3 LocalMean(vec2 p, float r) {
  vec2 o = _MainTex_TexelSize.xy * r;
  return 0.25 * (texture(_MainTex, p + vec2(o.x, o.y)).rgb + texture(_MainTex, p + vec2(-o.x, o.y)).rgb +
                 texture(_MainTex, p + vec2(o.x, -o.y)).rgb + texture(_MainTex, p + vec2(-o.x, -o.y)).rgb);
}

#endif
