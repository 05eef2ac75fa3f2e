// SoftSkinMaterial: skin smoothing and skin toning of the ID-photo pipeline, one full
// blit of the picture. Every effect is gated by a skin weight: the face mask's skin
// channel (panel 1, red) without the lips, mouth and eyes of panel 3, times a skin
// likelihood. Where the weight is 0 (everything outside the face mask) the pixel is copied
// exactly, and every strength at 0 copies the picture exactly.
//
// Skin likelihood, judged on the coarse picture around the pixel (so a freckle or a pore
// counts as the skin it sits in): chroma (CbCr) near the analysed average skin "_AvgSkin"
// (r, g, b times 0.004; a generic skin chroma while it is unset); hue within a few degrees
// of the person's skin hue "_AvgYellowSkin" (turns) for saturated colours; not much darker
// than the average skin (brows, lashes, nostrils, dark hair); and not much more colourful
// for its brightness than the skin (fair hair).
//
// "_LinerOpacity" (0..1) smoothing. The picture is split into three bands:
//   base   the coarse picture: a disc of taps of the small bilateral copy "_BilateralTex"
//          (1 % of the picture width), weighted by the skin mask so features and the
//          background do not bleed in ("_SkinBilateralTex", made by the stage, is the
//          copy with that weight in its alpha: one fetch a tap), and against the local luminance so deep creases and
//          highlights do not pull the skin beside them; the same taps of the full picture
//          correct the small copy's bias, so the removed detail has no mean and the skin
//          keeps its colour;
//   fine   the finest texture (pores): the pixel minus its local mean, whose radius grows
//          with "_BlurRadius";
//   mid    everything in between (blotches, uneven tone, freckles, small wrinkles).
// The mid band is removed almost completely at full strength, the fine band only toward
// high strength, so pores and skin texture survive low settings. Two tests keep real
// structure: detail of large amplitude (lashes, the rims of brows and lips) and strongly
// textured surroundings (hair, brows, contours; spread of the disc after removing its
// gradient, so smooth shading does not count) are left as they are.
// "_GassBlurTex" is carried for the pipeline but not read: a plain blur bleeds the dark
// features into the skin, which the skin-weighted disc avoids.
//
// "_Shapen" (-1..1) skin detail: unsharp mask on luminance over the skin, from the
// original picture, capped to avoid halos; negative values soften.
// "_ColorSkinAdjust" (-1..1): the analyser's correction rows "_SkinAdjustR/G/B" applied to
// the skin (pulling it toward the reference skin hue); negative values push away.
// "_SkinWhite" (-1..1): skin luminance moved by |s| toward the log curve
// log(1 + 4 Y) / log(5) (negative: toward its inverse, darker); the chroma vector (RGB
// minus Y) is kept and only shortened where a channel would come near its limit, so the hue
// stays and nothing clips.
// "_SkinTemperature" (-1..1): warms (positive) or cools the skin by moving CbCr along the
// blue-to-amber axis at constant luminance.
#property _BlurRadius 1
#property _SkinAdjustR 1 0 0 0
#property _SkinAdjustG 0 1 0 0
#property _SkinAdjustB 0 0 1 0

uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform sampler2D _BilateralTex;
uniform vec4 _BilateralTex_TexelSize;
uniform sampler2D _SkinBilateralTex;
uniform vec4 _SkinBilateralTex_TexelSize;
uniform float _BlurRadius;
uniform float _LinerOpacity;
uniform float _SkinWhite;
uniform float _Shapen;
uniform float _ColorSkinAdjust;
uniform float _SkinTemperature;
uniform vec4 _AvgSkin;
uniform float _AvgYellowSkin;
uniform vec4 _SkinAdjustR;
uniform vec4 _SkinAdjustG;
uniform vec4 _SkinAdjustB;

#pass SoftSkin
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/YCbCr.glsl"

#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

#include "VeskEditEngine/IDPhoto/Include/SkinTap.glsl"

#include "VeskEditEngine/IDPhoto/Include/OwnTexel.glsl"

float Hue(vec3 c) {
  float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));
  float d = mx - mn;
  if (d <= 1e-5) return 0.0;
  float h;
  if (mx == c.r) h = (c.g - c.b) / d;
  else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
  else h = (c.r - c.g) / d + 4.0;
  return fract(h / 6.0 + 1.0);
}

float SkinLikelihood(vec3 c) {
  // The analyser's average is scaled by 0.004 rather than 1 / 255.
  vec3 avg = _AvgSkin.rgb * (1.0 / 1.02);
  bool measured = avg.r + avg.g + avg.b > 0.05;
  vec2 reference = measured ? ToYCbCr(avg).yz : vec2(-0.07, 0.08);
  vec3 ycc = ToYCbCr(c);
  float chroma = 1.0 - smoothstep(0.07, 0.17, distance(ycc.yz, reference));

  float hueWeight = 1.0;
  if (_AvgYellowSkin > 0.0) {
    float mx = max(c.r, max(c.g, c.b));
    float saturation = mx > 0.0 ? (mx - min(c.r, min(c.g, c.b))) / mx : 0.0;
    float dh = abs(Hue(c) - _AvgYellowSkin);
    dh = min(dh, 1.0 - dh);
    // Skin hues stay within a few degrees of the person's own; fair hair, the commonest
    // thing over skin, is some 15 degrees more yellow.
    hueWeight = mix(1.0, 1.0 - smoothstep(0.03, 0.055, dh), smoothstep(0.08, 0.2, saturation));
  }
  if (!measured) return chroma * hueWeight * smoothstep(0.05, 0.14, ycc.x);
  // Much darker than the skin average (brows, lashes, nostrils, dark hair), or much more
  // colourful for its brightness (fair hair: skin in shadow keeps its ratio of chroma to
  // luminance, hair has about twice the skin's).
  vec3 avgYcc = ToYCbCr(avg);
  float darkness = smoothstep(0.58, 0.8, ycc.x / max(avgYcc.x, 0.05));
  float richness = (length(ycc.yz) / max(ycc.x, 0.02)) / max(length(avgYcc.yz) / max(avgYcc.x, 0.02), 0.02);
  return chroma * hueWeight * darkness * (1.0 - smoothstep(1.4, 1.9, richness));
}

// A disc of taps: the centre, 6 at half the radius, 10 at the full radius.
const vec2 kDisc[17] = vec2[17](
    vec2(0.0, 0.0),
    vec2(0.5, 0.0), vec2(0.25, 0.433), vec2(-0.25, 0.433), vec2(-0.5, 0.0), vec2(-0.25, -0.433),
    vec2(0.25, -0.433),
    vec2(0.951, 0.309), vec2(0.588, 0.809), vec2(0.0, 1.0), vec2(-0.588, 0.809), vec2(-0.951, 0.309),
    vec2(-0.951, -0.309), vec2(-0.588, -0.809), vec2(0.0, -1.0), vec2(0.588, -0.809), vec2(0.951, -0.309));

// exp(-|tap|^2) of each tap of the disc: the distance weight.
const float kDiscWeight[17] = float[17](1.0, 0.7788008, 0.7788008, 0.7788008, 0.7788008, 0.7788008, 0.7788008,
                                        0.3678794, 0.3678794, 0.3678794, 0.3678794, 0.3678794, 0.3678794,
                                        0.3678794, 0.3678794, 0.3678794, 0.3678794);

// Spread of luminances about their mean after removing the gradient across the disc, so
// smooth shading does not count as texture.
float Spread(float ys[17], float weights[17], float meanY) {
  vec2 gradient = vec2(0.0);
  float moment = 0.0, total = 0.0;
  for (int i = 0; i < 17; ++i) {
    gradient += weights[i] * (ys[i] - meanY) * kDisc[i];
    moment += weights[i] * dot(kDisc[i], kDisc[i]) * 0.5;
    total += weights[i];
  }
  gradient /= max(moment, 1e-6);
  float variance = 0.0;
  for (int i = 0; i < 17; ++i) {
    float r = ys[i] - meanY - dot(gradient, kDisc[i]);
    variance += weights[i] * r * r;
  }
  return sqrt(variance / total);
}

struct Surroundings {
  vec3 base;       // the coarse picture at this pixel
  float roughness; // how textured the surroundings are (hair, brows, contours)
};

// The coarse base over a disc of four small-copy texels (1 % of the picture width):
//  - taps of the bilateral copy weighted by distance and by the skin mask, so brows, eyes,
//    lips, hair and the background do not bleed into the skin;
//  - a second weighting against a luminance between that mean and the pixel's own
//    neighbourhood leaves out taps far from both (deep creases, strong highlights), which
//    keeps the skin beside them from being pulled toward them;
//  - the same taps of the full-size picture correct the small copy's own bias, so the
//    detail the smoothing removes has no mean and the skin keeps its colour.
// Texture is the larger spread of the small copy and of the full-size picture.
Surroundings Surround(vec2 p, float referenceY) {
  vec2 discStep = _BilateralTex_TexelSize.xy * 4.0;
  vec3 colours[17];
  float ys[17], fineYs[17], weights[17], equal[17];
  vec3 sum = vec3(0.0), bias = vec3(0.0);
  float total = 0.0, fineMean = 0.0;
  for (int i = 0; i < 17; ++i) {
    vec2 q = p + kDisc[i] * discStep;
    // The colour and, in alpha, the skin weight of the face mask.
    vec4 tap = SkinTap(q);
    colours[i] = tap.rgb;
    // On a pixel corner, so each full-size tap is the mean of 2 x 2 pixels.
    vec3 full = texture(_MainTex, (floor(q * _MainTex_TexelSize.zw + 0.5)) * _MainTex_TexelSize.xy).rgb;
    ys[i] = Luma(colours[i]);
    fineYs[i] = Luma(full);
    float m = tap.a;
    weights[i] = kDiscWeight[i] * (m * m * m + 1e-3);
    equal[i] = 1.0;
    sum += colours[i] * weights[i];
    bias += (full - colours[i]) * weights[i];
    total += weights[i];
    fineMean += fineYs[i];
  }
  float meanY = Luma(sum / total);
  bias /= total;
  Surroundings s;
  s.roughness = max(Spread(ys, weights, meanY), Spread(fineYs, equal, fineMean / 17.0));

  float reference = mix(meanY, referenceY, 0.5);
  sum = vec3(0.0);
  total = 0.0;
  for (int i = 0; i < 17; ++i) {
    float d = ys[i] - reference;
    float w = weights[i] * exp(-d * d * 100.0);
    sum += colours[i] * w;
    total += w;
  }
  s.base = sum / total + bias;
  return s;
}

#include "VeskEditEngine/Common/Include/LocalMean.glsl"

// Luminance moved toward a log curve by |s| (s > 0 lifts, s < 0 the inverse curve
// darkens), with the chroma vector kept and shortened only as far as needed to keep every
// channel a little inside 0..1, so nothing clips and the hue stays.
vec3 ToneLift(vec3 c, float s, float weight) {
  const float b = 5.0;
  float y = Luma(c);
  float curved = s > 0.0 ? log(1.0 + (b - 1.0) * y) / log(b) : (pow(b, y) - 1.0) / (b - 1.0);
  float ny = mix(y, curved, abs(s) * weight);
  vec3 chroma = c - y;
  float k = 1.0;
  for (int i = 0; i < 3; ++i) {
    if (chroma[i] > 1e-6) k = min(k, 0.98 * (1.0 - ny) / chroma[i]);
    else if (chroma[i] < -1e-6) k = min(k, 0.98 * ny / -chroma[i]);
  }
  return ny + chroma * max(k, 0.0);
}

void main() {
  // The output has the picture's size: the pixel's own place, whatever part of the target
  // the quad covers (the stage draws only over the face's bounds).
  vec2 p = gl_FragCoord.xy * _MainTex_TexelSize.xy;
  vec4 source = OwnTexel();
  vec3 c = source.rgb;

  vec4 features = Mask(2, p);
  float skinMask = Mask(0, p).r * (1.0 - max(features.r, max(features.g, features.b)));
  float smoothing = clamp(_LinerOpacity, 0.0, 1.0);
  float shapen = clamp(_Shapen, -1.0, 1.0);
  float colorFix = clamp(_ColorSkinAdjust, -1.0, 1.0);
  float white = clamp(_SkinWhite, -1.0, 1.0);
  float temperature = clamp(_SkinTemperature, -1.0, 1.0);
  bool anyEffect = smoothing > 0.0 || shapen != 0.0 || colorFix != 0.0 || white != 0.0 || temperature != 0.0;
  if (skinMask <= 0.0 || !anyEffect) {
    fragColor = source;
    return;
  }

  float fineRadius = max(0.5, 0.5 * _BlurRadius);
  vec3 localMean = LocalMean(p, fineRadius);
  vec3 fine = c - localMean;
  Surroundings around = Surround(p, Luma(localMean));
  vec3 detail = c - around.base;
  vec3 mid = detail - fine;
  // Judged on the coarse picture, so a freckle or a pore is skin like its surroundings.
  float skin = skinMask * SkinLikelihood(around.base);
  if (skin <= 0.0) {
    fragColor = source;
    return;
  }

  if (smoothing > 0.0) {
    // Detail this strong is an edge (lashes, feature rims), and strongly textured
    // surroundings are hair, brows or a contour: neither is skin texture.
    float keepEdges = 1.0 - smoothstep(0.12, 0.3, abs(Luma(detail)));
    float keepTexture = 1.0 - smoothstep(0.08, 0.14, around.roughness);
    float a = smoothing * skin * keepEdges * keepTexture;
    c -= mid * (0.95 * a) + fine * (0.7 * a * smoothing);
  }
  if (shapen != 0.0) {
    vec3 wider = LocalMean(p, 2.5 * fineRadius);
    float detailY = Luma(source.rgb - wider);
    c += clamp(detailY * 0.8 * shapen * skin, -0.06, 0.06);
  }
  // A black analysis average gives nine zero rows: no correction rather than black skin.
  bool rowsSet = dot(abs(_SkinAdjustR.xyz) + abs(_SkinAdjustG.xyz) + abs(_SkinAdjustB.xyz), vec3(1.0)) > 0.01;
  if (colorFix != 0.0 && rowsSet) {
    vec3 corrected = clamp(vec3(dot(_SkinAdjustR.xyz, c), dot(_SkinAdjustG.xyz, c), dot(_SkinAdjustB.xyz, c)),
                           0.0, 1.0);
    c = clamp(c + (corrected - c) * (colorFix * skin), 0.0, 1.0);
  }
  if (white != 0.0) {
    c = ToneLift(clamp(c, 0.0, 1.0), white, skin);
  }
  if (temperature != 0.0) {
    vec3 ycc = ToYCbCr(c);
    ycc.yz += vec2(-0.035, 0.022) * (temperature * skin);
    c = FromYCbCr(ycc);
  }
  fragColor = vec4(clamp(c, 0.0, 1.0), source.a);
}
