// faceOptimizeMaterial: local face retouching, drawn through the face mesh over the picture
// it reads ("_MainTex", the picture under the target or the window of it under the face),
// so only the face is redrawn. Each
// setting acts inside its own face-mask region ("_MaskTex", three panels: 1 red skin;
// 2 red under the eyes, green nasolabial folds and eye-corner lines, blue T-zone; 3 red
// lips, green teeth and mouth, blue eyes) and every strength at 0 copies the picture
// exactly. Fine skin texture (the pixel minus its local mean) is carried over wherever a
// value is filled in from the surroundings, so retouched skin does not look painted.
//
// Surroundings are sampled on rings of twelve taps around the pixel from the small
// bilateral copy "_BilateralTex", sized by "_FaceWidth" (the face's size in picture pixels,
// set by the stage from its mesh), weighted by the skin mask (brows, eyes and lips say
// nothing about the skin; "_SkinBilateralTex" is the copy with that weight in its alpha,
// made by the stage, so a tap is one fetch) and against the darker taps (to fill dark blemishes) or the
// brighter ones (to find the skin under a highlight). A fill takes its luminance from the
// brighter surroundings and its colour from all of them, and backs off where the ring is
// uneven or not enclosing (beside an edge, where it would leave a halo).
//
//   "_Smooth"       spot removal (skin): a pixel darker than an even ring that is brighter
//                   all round is a spot, filled from the ring. Two ring sizes.
//   "_hongxuesi"    red-vein removal (skin): red chroma above the blurred skin around
//                   ("_GassTex"), and a little of that above the average skin "_AvgSkin",
//                   is taken out; the darkening of a vein goes with it.
//   "_Falingwen"    nasolabial folds and "_Yuweiwen" eye-corner lines (panel 2 green, split
//                   by the canonical face height): dark creases, brighter skin on most
//                   sides, filled from the ring.
//   "_Yandai"       eye bags (panel 2 red): darker parts filled from a wider ring and the
//                   area evened out toward the bilateral copy.
//   "_heiyanquan"   dark circles (panel 2 red): luminance lifted toward the brighter skin
//                   around, the tint moved toward the skin's chroma (half-way to the average
//                   skin's).
//   "_quyouguang"   shine removal (T-zone): pixels above the skin level around (a ring that
//                   discounts bright taps, a wider one where the nearer is still on the
//                   highlight) are brought most of the way down to it.
//   "_HighLight"    highlight (T-zone): screen toward white; negative values darken.
//   "_ShadowLight"  shadow (skin along the face's sides and jaw, from the canonical face
//                   coordinates): gentle darkening; negative values lighten.
//   "_shapenEye"    eye sharpening (panel 3 blue): unsharp mask on luminance and a little
//                   contrast.
//   "_whiteTooth"   tooth whitening (panel 3 green, bright and not red): yellow taken out of
//                   the chroma, luminance lifted on a log curve.
// Strengths are clamped to 0..1 (highlight and shadow to -1..1). "_AvgYellowSkin",
// "_ClipRect", "_Mode" and "_LipMode" are carried for the pipeline but not needed here.
#property _FaceWidth 300

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
// The picture's size (w, h, 1 / w, 1 / h) and where "_MainTex" starts in it, in pixels:
// the main texture may hold only the part of the picture under the face.
uniform vec4 _PictureSize;
uniform vec4 _MainTexOrigin;
uniform sampler2D _GassTex;
uniform sampler2D _BilateralTex;
uniform sampler2D _SkinBilateralTex;
uniform vec4 _SkinBilateralTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform vec4 _AvgSkin;
uniform float _FaceWidth;
uniform float _whiteTooth;
uniform float _Smooth;
uniform float _hongxuesi;
uniform float _quyouguang;
uniform float _HighLight;
uniform float _ShadowLight;
uniform float _shapenEye;
uniform float _Falingwen;
uniform float _Yuweiwen;
uniform float _Yandai;
uniform float _heiyanquan;

#pass FaceOptimize
#vertex
#include "VeskEditEngine/Common/Include/FaceMeshVertex.glsl"

#fragment
in vec2 faceUV;
in vec2 pictureUV;
out vec4 fragColor;

#include "VeskEditEngine/Common/Include/YCbCr.glsl"

#include "VeskEditEngine/Common/Include/FaceMaskPanels.glsl"

#include "VeskEditEngine/Common/Include/LocalMean.glsl"

#include "VeskEditEngine/IDPhoto/Include/SkinTap.glsl"

struct Ring {
  vec3 colour;   // the surroundings, without the taps on the discounted side
  vec3 mean;     // the surroundings, every skin tap
  float spread;  // luminance spread of the skin taps: low when the ring is even
  float share;   // fraction of taps brighter (or darker) than the centre
};

// Twelve directions, 30 degrees apart, starting at 0.26 radians.
const vec2 kRing[12] = vec2[12](
    vec2(0.966390, 0.257081), vec2(0.708378, 0.705833), vec2(0.260557, 0.965459),
    vec2(-0.257081, 0.966390), vec2(-0.705833, 0.708378), vec2(-0.965459, 0.260557),
    vec2(-0.966390, -0.257081), vec2(-0.708378, -0.705833), vec2(-0.260557, -0.965459),
    vec2(0.257081, -0.966390), vec2(0.705833, -0.708378), vec2(0.965459, -0.260556));

// The twelve taps of the bilateral copy on a ring of `radiusPx` picture pixels and their
// skin weights. Several settings look at the same ring: fetched once, judged per use.
struct RingTaps {
  vec3 taps[12];
  float skinWeights[12];
};

RingTaps FetchRing(vec2 p, float radiusPx) {
  vec2 ringStep = _PictureSize.zw * radiusPx;
  RingTaps t;
  for (int i = 0; i < 12; ++i) {
    // The colour and, in alpha, the skin weight: taps on brows, eyes, lips or off the
    // face say nothing about the skin here.
    vec4 tap = SkinTap(p + kRing[i] * ringStep);
    t.taps[i] = tap.rgb;
    t.skinWeights[i] = tap.a * tap.a * tap.a + 1e-3;
  }
  return t;
}

// The ring judged from a centre of luminance `centreY`. `side` +1 discounts taps darker
// than the ring's mean (to fill dark blemishes), -1 brighter ones.
Ring Surroundings(RingTaps t, float side, float centreY) {
  vec3 taps[12] = t.taps;
  float skinWeights[12] = t.skinWeights;
  vec3 mean = vec3(0.0);
  float share = 0.0, skinTotal = 0.0;
  for (int i = 0; i < 12; ++i) {
    mean += taps[i] * skinWeights[i];
    skinTotal += skinWeights[i];
    // Counted over every tap: a pixel beside an eye or a brow is not enclosed by skin.
    share += step(0.012, side * (Luma(taps[i]) - centreY));
  }
  mean /= skinTotal;
  float meanY = Luma(mean);
  Ring r;
  vec3 sum = vec3(0.0);
  float total = 0.0, variance = 0.0;
  for (int i = 0; i < 12; ++i) {
    float d = max(0.0, side * (meanY - Luma(taps[i])));
    float w = skinWeights[i] * exp(-d * d * 800.0);
    sum += taps[i] * w;
    total += w;
    float e = Luma(taps[i]) - meanY;
    variance += skinWeights[i] * e * e;
  }
  r.spread = sqrt(variance / skinTotal);
  r.colour = sum / total;
  r.mean = mean;
  r.share = share / 12.0;
  return r;
}

// Fills a dark blemish from the ring around it when the ring is brighter all round;
// `grain` is the fine texture carried into the fill, `localY` the blemish's own level.
// The fill takes its luminance from the brighter surroundings and its colour from all of
// them, so it does not turn pale where the brighter taps are highlights.
// `enclosure` is how much of the ring must be brighter (about 0.85 for round spots, 0.5
// for creases), `evenness` how uneven the ring may be before the fill backs off.
vec3 FillDark(vec3 c, vec3 grain, float localY, Ring ring, float strength, float threshold, float enclosure,
              float evenness) {
  float fillY = Luma(ring.colour);
  float contrast = fillY - localY;
  // Far darker than the skin around is a feature (nostril, lash line), not a blemish; an
  // uneven ring means the pixel sits beside an edge, where a fill would leave a halo.
  float dark = smoothstep(threshold, threshold * 3.0, contrast) * (1.0 - smoothstep(0.2, 0.35, contrast)) *
               smoothstep(enclosure - 0.25, enclosure + 0.15, ring.share) *
               (1.0 - smoothstep(evenness, evenness * 2.0, ring.spread));
  vec3 fill = FromYCbCr(vec3(fillY, ToYCbCr(ring.mean).yz));
  return mix(c, fill + grain, clamp(strength * dark, 0.0, 1.0));
}

vec3 ToneLift(vec3 c, float s, float weight) {
  float y = Luma(c);
  float b = 1.0 + 4.0 * s;
  float ny = mix(y, log(1.0 + (b - 1.0) * y) / log(b), weight);
  return clamp(c + (ny - y), 0.0, 1.0);
}

void main() {
  // Where the pixel is in the main texture (one texel a picture pixel, so local means
  // measured in its texels are in picture pixels).
  vec2 mainUV = (pictureUV * _PictureSize.xy - _MainTexOrigin.xy) * _MainTex_TexelSize.xy;
  vec2 size = _MainTex_TexelSize.zw;
  vec4 source = texelFetch(_MainTex, clamp(ivec2(mainUV * size), ivec2(0), ivec2(size) - 1), 0);
  float spots = clamp(_Smooth, 0.0, 1.0), veins = clamp(_hongxuesi, 0.0, 1.0);
  float folds = clamp(_Falingwen, 0.0, 1.0), corners = clamp(_Yuweiwen, 0.0, 1.0);
  float bags = clamp(_Yandai, 0.0, 1.0), circles = clamp(_heiyanquan, 0.0, 1.0);
  float shine = clamp(_quyouguang, 0.0, 1.0), highlight = clamp(_HighLight, -1.0, 1.0);
  float shadow = clamp(_ShadowLight, -1.0, 1.0), eyes = clamp(_shapenEye, 0.0, 1.0);
  float teeth = clamp(_whiteTooth, 0.0, 1.0);
  if (spots + veins + folds + corners + bags + circles + shine + abs(highlight) + abs(shadow) + eyes + teeth <= 0.0) {
    fragColor = source;
    return;
  }

  vec4 m1 = Mask(0, pictureUV), m2 = Mask(1, pictureUV), m3 = Mask(2, pictureUV);
  float skin = m1.r * (1.0 - max(m3.r, max(m3.g, m3.b)));
  float face = max(_FaceWidth, 20.0);
  vec3 avg = _AvgSkin.rgb * (1.0 / 1.02);
  bool measured = avg.r + avg.g + avg.b > 0.05;
  vec3 c = source.rgb;
  vec3 local = LocalMean(mainUV, max(0.75, face * 0.002));
  vec3 grain = source.rgb - local;
  float localY = Luma(local);

  bool spotsHere = spots > 0.0 && skin > 0.0;
  bool creasesHere = (folds > 0.0 || corners > 0.0) && m2.g > 0.0;
  Ring nearRing, farRing;  // brighter skin at two distances, for spots and creases
  if (spotsHere || creasesHere) {
    nearRing = Surroundings(FetchRing(pictureUV, face * 0.035), 1.0, localY);
    farRing = Surroundings(FetchRing(pictureUV, face * 0.07), 1.0, localY);
  }
  if (spotsHere) {
    // Spots are compact: brighter skin all round.
    c = FillDark(c, grain, localY, nearRing, spots * skin, 0.012, 0.85, 0.05);
    c = FillDark(c, grain, localY, farRing, spots * skin, 0.015, 0.85, 0.05);
  }
  if (veins > 0.0 && skin > 0.0) {
    vec3 ycc = ToYCbCr(c);
    vec3 around = ToYCbCr(texture(_GassTex, pictureUV).rgb);
    float localExcess = max(0.0, ycc.z - around.z - 0.006);
    float globalExcess = measured ? max(0.0, ycc.z - ToYCbCr(avg).z - 0.03) : 0.0;
    float a = veins * skin;
    ycc.z -= a * (0.9 * localExcess + 0.15 * globalExcess);
    ycc.x += a * 0.5 * max(0.0, around.x - ycc.x) * smoothstep(0.0, 0.02, localExcess);
    c = clamp(FromYCbCr(ycc), 0.0, 1.0);
  }
  if (creasesHere) {
    // The green channel holds both: nasolabial folds below the eyes, lines beside them.
    float upper = smoothstep(0.54, 0.6, faceUV.y);
    float a = m2.g * mix(folds, corners, upper);
    // Creases are long: brighter skin on most sides.
    c = FillDark(c, grain, localY, nearRing, a, 0.006, 0.5, 0.07);
    c = FillDark(c, grain, localY, farRing, a, 0.006, 0.5, 0.07);
  }
  // The ring at 6 % of the face serves the eye bags (brighter side) and the shine (darker).
  bool bagsHere = bags > 0.0 && m2.r > 0.0, shineHere = shine > 0.0 && m2.b > 0.0;
  RingTaps midTaps;
  if (bagsHere || shineHere) midTaps = FetchRing(pictureUV, face * 0.06);
  if (bagsHere) {
    float a = bags * m2.r;
    c = FillDark(c, grain, localY, Surroundings(midTaps, 1.0, localY), a, 0.006, 0.5, 0.07);
    vec3 even = texture(_BilateralTex, pictureUV).rgb + grain * 0.6;
    c = mix(c, even, 0.4 * a);
  }
  if (circles > 0.0 && m2.r > 0.0) {
    // The reference is the brighter skin around (cheeks, lids), its colour leaning toward
    // the average skin.
    Ring around = Surroundings(FetchRing(pictureUV, face * 0.1), 1.0, localY);
    vec3 ycc = ToYCbCr(c), ref = ToYCbCr(around.colour);
    if (measured) ref.yz = mix(ref.yz, ToYCbCr(avg).yz, 0.5);
    float a = circles * m2.r;
    ycc.x += a * 0.85 * max(0.0, ref.x - localY);
    ycc.yz = mix(ycc.yz, ref.yz, 0.5 * a);
    c = clamp(FromYCbCr(ycc), 0.0, 1.0);
  }
  if (shineHere) {
    // The skin level around, taken on a wider ring only where the nearer one is still on
    // the highlight; the highlight is brought down to it, its colour back to the skin's.
    Ring near = Surroundings(midTaps, -1.0, localY);
    Ring far = Surroundings(FetchRing(pictureUV, face * 0.12), -1.0, localY);
    vec3 nearSkin = mix(near.mean, near.colour, 0.5), farSkin = mix(far.mean, far.colour, 0.5);
    float stillBright = smoothstep(0.02, 0.06, Luma(nearSkin) - Luma(farSkin));
    vec3 matte = mix(nearSkin, farSkin, stillBright);
    float excess = localY - Luma(matte);
    float gloss = smoothstep(0.01, 0.06, excess) * smoothstep(0.45, 0.7, localY);
    float a = shine * m2.b * skin * gloss;
    c = mix(c, matte + grain * 0.6, clamp(0.7 * a, 0.0, 1.0));
  }
  if (highlight != 0.0 && m2.b > 0.0) {
    float k = highlight * m2.b * skin * 0.14;
    c = k > 0.0 ? c + (1.0 - c) * k : c * (1.0 + k);
  }
  if (shadow != 0.0 && m1.r > 0.0) {
    float side = smoothstep(0.15, 0.235, abs(faceUV.x - 0.5));
    float jaw = 1.0 - smoothstep(0.33, 0.42, faceUV.y);
    float band = max(side, jaw) * (1.0 - smoothstep(0.6, 0.7, faceUV.y)) * skin;
    float k = shadow * band * 0.12;
    c = k > 0.0 ? c * (1.0 - k) : c + (1.0 - c) * -k;
  }
  if (eyes > 0.0 && m3.b > 0.0) {
    vec3 around = LocalMean(mainUV, max(1.0, face * 0.008));
    float a = eyes * m3.b;
    c += clamp(vec3(Luma(c - around)) * 1.3 * a, -0.15, 0.15);
    c = mix(c, (c - 0.5) * 1.08 + 0.5, a);
  }
  if (teeth > 0.0 && m3.g > 0.0) {
    vec3 ycc = ToYCbCr(c);
    float tooth = smoothstep(0.22, 0.42, ycc.x) * (1.0 - smoothstep(0.05, 0.12, ycc.z));
    float a = teeth * m3.g * tooth;
    ycc.yz *= 1.0 - 0.75 * a;
    c = ToneLift(clamp(FromYCbCr(ycc), 0.0, 1.0), teeth, m3.g * tooth);
  }
  fragColor = vec4(clamp(c, 0.0, 1.0), source.a);
}
