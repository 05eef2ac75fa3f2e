// Refines the host's coarse person mask against the picture: a colour guided filter.
// Inside every window the mask is fitted as a linear function of the picture's colour,
// q = a . I + b (least squares, regularised by _Epsilon); averaging the fitted a and b over
// the windows and applying them to the picture moves the mask's edge onto the picture's
// own edges and gives hair and soft outlines the picture's soft transition.
//
// The engine runs it twice (PhotoEnhance::Refine): a wide window (the host's operator
// size) on a reduced grid places the edge, its result stretched around one half
// (_Sharpen) to drop the halo wide windows leave; then a narrow window at full size, on
// that result, gives the outline its softness.
//
//   _MainTex      the source picture (the guide)
//   _MaskTex      the mask to refine; person coverage = red x alpha, so grey masks and
//                 alpha masks both work
//   _ImageSize    (output width, output height, operator size, 0): the pass draws one
//                 output pixel per mask sample, and windows count output pixels
//   _Window       this pass's window, in output pixels
//   _DistanceTex  the window's weights (a pyramid: 1 in the centre, 0 in the corners), so
//                 near pixels count more than far ones
//   _CoefTex      pass 1: the coefficients of pass 0
//   _Sharpen      the result is stretched linearly from (x, y) to (0, 1); (0, 1) keeps it
//
// Windows are sampled on a grid of at most 7 x 7 taps, so the cost does not grow with the
// window. Pass 0 writes (a.rgb, b) into a float target and pass 1 averages them; pass 2 is
// the one-pass form (a and b used where they are fitted), used for the narrow full-size
// filter and, on devices without float targets, for the wide one too. Output: coverage in
// red, green and blue, alpha 1.
#property _Epsilon 0.0004
#property _Sharpen 0 1

uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform sampler2D _DistanceTex;
uniform highp sampler2D _CoefTex;
uniform vec4 _ImageSize;
uniform float _Epsilon;
uniform float _Window;
uniform vec2 _Sharpen;

const int kMaxTaps = 7;

// Half the window, and the grid step that keeps the taps within kMaxTaps per side.
int WindowRadius() { return max(int(_Window) / 2, 0); }
int WindowStep(int radius) { return max(1, (2 * radius + kMaxTaps) / kMaxTaps); }

float WindowWeight(ivec2 offset, int radius) {
  vec2 at = (vec2(offset + radius) + 0.5) / float(2 * radius + 1);
  // A tiny floor keeps a one-pixel window (or all-zero corners) from dividing by zero.
  return texture(_DistanceTex, at).r + 1e-4;
}

vec2 MaskUV(ivec2 pixel) { return (vec2(pixel) + 0.5) / _ImageSize.xy; }

float Coverage(vec2 uv) {
  vec4 m = texture(_MaskTex, uv);
  return m.r * m.a;
}

// The least-squares fit of the mask against the picture's colour around `pixel`.
vec4 FitCoefficients(ivec2 pixel) {
  int radius = WindowRadius();
  int stride = WindowStep(radius);
  vec3 meanI = vec3(0.0);
  float meanP = 0.0;
  mat3 sumII = mat3(0.0);
  vec3 sumIP = vec3(0.0);
  float total = 0.0;
  for (int dy = -radius; dy <= radius; dy += stride) {
    for (int dx = -radius; dx <= radius; dx += stride) {
      ivec2 offset = ivec2(dx, dy);
      float w = WindowWeight(offset, radius);
      vec2 uv = MaskUV(pixel + offset);
      vec3 I = texture(_MainTex, uv).rgb;
      float p = Coverage(uv);
      meanI += w * I;
      meanP += w * p;
      sumII += w * outerProduct(I, I);
      sumIP += w * I * p;
      total += w;
    }
  }
  meanI /= total;
  meanP /= total;
  mat3 cov = sumII / total - outerProduct(meanI, meanI) + mat3(_Epsilon);
  vec3 covIP = sumIP / total - meanI * meanP;
  vec3 a = inverse(cov) * covIP;
  return vec4(a, meanP - dot(a, meanI));
}

vec4 MaskOutput(float q) {
  q = clamp((q - _Sharpen.x) / (_Sharpen.y - _Sharpen.x), 0.0, 1.0);
  return vec4(q, q, q, 1.0);
}

#pass Coefficients
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = FitCoefficients(ivec2(gl_FragCoord.xy));
}

#pass Apply
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(_CoefTex, 0) - 1;
  int radius = WindowRadius();
  int stride = WindowStep(radius);
  vec4 mean = vec4(0.0);
  float total = 0.0;
  for (int dy = -radius; dy <= radius; dy += stride) {
    for (int dx = -radius; dx <= radius; dx += stride) {
      ivec2 offset = ivec2(dx, dy);
      float w = WindowWeight(offset, radius);
      mean += w * texelFetch(_CoefTex, clamp(pixel + offset, ivec2(0), last), 0);
      total += w;
    }
  }
  mean /= total;
  vec3 I = texture(_MainTex, MaskUV(pixel)).rgb;
  fragColor = MaskOutput(dot(mean.rgb, I) + mean.a);
}

#pass Direct
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 ab = FitCoefficients(pixel);
  fragColor = MaskOutput(dot(ab.rgb, texture(_MainTex, MaskUV(pixel)).rgb) + ab.a);
}
