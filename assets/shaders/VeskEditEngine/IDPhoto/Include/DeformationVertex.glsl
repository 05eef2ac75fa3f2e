// The warp's vertex stage, shared by the passes that draw the warp mesh
// (Deformation.glsl): it moves each vertex of the 281-vertex mesh while the vertex keeps
// sampling the picture where it was ("vesk_UV"), so what the picture holds around a
// vertex is drawn where the vertex goes; the result reaches the fragment stage as `uv`.
//
// Every effect is a smooth displacement field in the face's own frame: ex along the pupil
// line (left pupil to right pupil), ey across it (towards the forehead), and D the pupil
// distance in pixels. Fields fall off with bump(r, R) = (1 - r²/R²)², whose slope stays
// small enough that, with the gains below, a triangle keeps its winding. The sum of all
// fields is multiplied by the movable weight (mask 1 red: 1 over the face, 0 long before
// the mesh's outer ring) and is exactly 0 on the outer ring, so the warp has no seam.
//
// Masks, sampled at the canonical coordinate "vesk_UV2" (tools/reshaping/README.md):
//   "_MaskTex"   red movable area   green eyes and their surroundings   blue eyebrows
//   "_MaskTex2"  red nose           green mouth                         blue chin and jaw
//   "_MaskTex3"  red cheekbones     green forehead                      blue temples
//
// "_DeformationParas" holds the point table's control points, in sections counted by
// "_DeformationParaCounts" (face types, nose types, common): a face- or nose-type point
// (P, target) pulls its neighbourhood towards target by its section's float; common point
// j (P, -o) is a local stretch paired with "_StretchRIntensity"[j] = (radius, strength):
// its neighbourhood moves by strength · o. Where the device has too few vertex uniforms,
// both arrays come from the float texture "_DeformationParaTex" (row 0 control points,
// row 1 stretch entries) instead.

uniform vec4 _ImageSize;
uniform vec4 _EyePosition;
uniform vec4 _CheekbonePosition;
uniform vec4 _LeftEyeHorizontalCenterSeg;
uniform vec4 _LeftEyeVerticalCenterSeg;
uniform vec4 _RightEyeHorizontalCenterSeg;
uniform vec4 _RightEyeVerticalCenterSeg;
uniform vec4 _ChinDeformationInfo;
uniform vec4 _NoseVerticalCenterSeg;
uniform vec4 _NoseHorizontalCenterSeg;
uniform vec4 _MouthAndNoseCenter;
uniform vec4 _MouthHorizontalCenterSeg;
uniform vec4 _MouthVerticalCenterSeg;
uniform vec4 _LeftEyebrowHorizontalCenterSeg;
uniform vec4 _LeftEyebrowVerticalCenterSeg;
uniform vec4 _RightEyebrowHorizontalCenterSeg;
uniform vec4 _RightEyebrowVerticalCenterSeg;
uniform vec4 _EyebrowPosition;
uniform vec4 _DeformationParaCounts;
// How much of each region's displacement is drawn: (eyes, brows, nose, mouth) and the
// face's; below 1 when many settings of one region add up (reshape_budget.h).
uniform vec4 _RegionDamping;
uniform vec4 _FaceDamping;

#ifdef DEFORMATION_PARAS_IN_TEXTURE
uniform highp sampler2D _DeformationParaTex;
uniform vec4 _DeformationParaTexInfo;  // (control points, stretch entries)
vec4 Para(int i) { return texelFetch(_DeformationParaTex, ivec2(i, 0), 0); }
vec4 Stretch(int i) { return texelFetch(_DeformationParaTex, ivec2(i, 1), 0); }
int StretchCount() { return int(_DeformationParaTexInfo.y); }
#else
uniform vec4 _DeformationParas[160];
uniform vec4 _StretchRIntensity[92];
vec4 Para(int i) { return _DeformationParas[i]; }
vec4 Stretch(int i) { return _StretchRIntensity[i]; }
// Unset entries read as zero: a zero radius is no stretch.
int StretchCount() { return 92; }
#endif

uniform float _Internal_Mouth_VerticalOffset_Intensity;
uniform float _Internal_ChinDeformInfo_Intensity;
uniform float _Internal_Nose_BridgeWidth_Intensity;
uniform float _Internal_Nose_Wing_Intensity;
uniform float _Face_SmallFace_Intensity;
uniform float _Face_Cheekbones_Intensity;
uniform float _Face_Forehead_Intensity;
uniform float _Face_TaiYangXue_Intensity;
uniform float _Face_Chin_Intensity;
uniform float _Face_Types_Intensity;
uniform float _Mouth_Type_Normal_Intensity;
uniform float _Mouth_Lips_Top_Peak_HorizontalOffset_Intensity;
uniform float _Mouth_Lips_Top_Labial_Intensity;
uniform float _Eye_Scale_Intensity;
uniform float _Eye_Vertical_Scale_Intensity;
uniform float _Eye_Pupil_Scale_Intensity;
uniform float _Eye_Vertical_Offset_Intensity;
uniform float _Eye_Vertical_Offset_DifferenceLR_Intensity;
uniform float _Eye_Horizontal_Scale_Intensity;
uniform float _Eye_Scale_DifferenceLR_Intensity;
uniform float _Eye_Interval_Intensity;
uniform float _Eye_Rotate_Intensity;
uniform float _Eye_Type_Normal_Intensity;
uniform float _Eye_Type_XingYan_Intensity;
uniform float _Nose_Tip_Scale_Intensity;
uniform float _Nose_BridgeWidth_Intensity;
uniform float _Nose_Wing_Intensity;
uniform float _Nose_VerticalOffset_Intensity;
uniform float _Nose_Length_Intensity;
uniform float _Nose_Types_Intensity;
uniform float _Mouth_Scale_Intensity;
uniform float _Mouth_Corner_Intensity;
uniform float _Mouth_Horizontal_Scale_Intensity;
uniform float _Mouth_VerticalOffset_Intensity;
uniform float _Mouth_Lips_Thickness_Intensity;
uniform float _Mouth_Lips_Top_Thickness_Intensity;
uniform float _Mouth_Lips_Bottom_Thickness_Intensity;
uniform float _Eyebrow_VerticalOffset_Intensity;
uniform float _Eyebrow_Rotate_Intensity;
uniform float _Eyebrow_Interval_Intensity;
uniform float _Eyebrow_VerticalScale_Intensity;
uniform float _Eyebrow_Length_Intensity;
uniform float _Eyebrow_VerticalOffset_DifferenceLR_Intensity;

out vec2 uv;

vec2 ex, ey;  // the face's frame
float D;      // pupil distance, pixels
// What each region's fields may move at q: (eyes, brows, nose, mouth) and the face's.
// Features keep their shape while the face around them is reshaped, and one feature's
// fields stop short of its neighbours: the eyes' below the brows and the brows' above the
// eyes (see reaches()); the nose's and the mouth's are shaped to end before each other.
vec4 reach;
float faceReach;
float browAlong, browAlongTight;
float foreheadUp;  // 0 at the brows, 1 from half-way up the forehead
// No field is narrower than this many pupil distances.
const float kMinimumRadius = 0.25;

float bump(vec2 v, float R) {
  float t = clamp(dot(v, v) / max(R * R, 1e-6), 0.0, 1.0);
  return (1.0 - t) * (1.0 - t);
}
// Scaling by (1 + s) about c, fading out at R.
vec2 scaleAt(vec2 q, vec2 c, float R, float s) { return s * bump(q - c, R) * (q - c); }
// Scaling by (1 + s) along the unit axis a only.
vec2 scaleAlong(vec2 q, vec2 c, vec2 a, float R, float s) { return s * bump(q - c, R) * dot(q - c, a) * a; }
vec2 shiftAt(vec2 q, vec2 c, float R, vec2 offset) { return bump(q - c, R) * offset; }
// A bump reaching R across the face and `along` up and down it (`below` under c).
float ellipse(vec2 v, float R, float along, float below) {
  float y = dot(v, ey);
  return bump(vec2(dot(v, ex), y * R / (y < 0.0 ? below : along)), R);
}
// Turning by `angle` radians about c (counter-clockwise), fading out at R.
vec2 rotateAt(vec2 q, vec2 c, float R, float angle) {
  vec2 v = q - c;
  float a = angle * bump(v, R);
  return vec2(cos(a) * v.x - sin(a) * v.y, sin(a) * v.x + cos(a) * v.y) - v;
}
// Where two lines (A, B, C) cross; `fallback` when they are parallel.
vec2 crossing(vec4 l1, vec4 l2, vec2 fallback) {
  float det = l1.x * l2.y - l2.x * l1.y;
  if (abs(det) < 1e-6) return fallback;
  return vec2(l1.y * l2.z - l2.y * l1.z, l1.z * l2.x - l2.z * l1.x) / det;
}
// Signed distance from the line (A, B, C) and the line's unit normal.
float lineDistance(vec4 l, vec2 q) { return (l.x * q.x + l.y * q.y + l.z) / max(length(l.xy), 1e-6); }
vec2 lineNormal(vec4 l) { return l.xy / max(length(l.xy), 1e-6); }

// One eye: `side` -1 for the left eye (towards the lower pupil-line coordinate), +1 right.
vec2 eye(vec2 q, vec2 centre, vec2 pupil, float r, float side) {
  float R = 2.4 * r;
  vec2 outward = side * ex;
  float scale = 0.11 * _Eye_Scale_Intensity + 0.06 * side * -_Eye_Scale_DifferenceLR_Intensity
              + 0.05 * (_Eye_Type_Normal_Intensity + _Eye_Type_XingYan_Intensity);
  vec2 m = scaleAt(q, centre, R, scale);
  m += scaleAlong(q, centre, ey, R, -0.09 * _Eye_Vertical_Scale_Intensity);
  m += scaleAlong(q, centre, ex, R, -0.16 * _Eye_Horizontal_Scale_Intensity);
  m += scaleAt(q, pupil, max(0.9 * r, kMinimumRadius * D), 0.03 * _Eye_Pupil_Scale_Intensity);
  float lift = -0.028 * _Eye_Vertical_Offset_Intensity - 0.03 * side * _Eye_Vertical_Offset_DifferenceLR_Intensity;
  m += shiftAt(q, centre, R, D * (lift * ey + 0.06 * _Eye_Interval_Intensity * outward));
  // Tilt: outer corners up for a negative float, mirrored between the eyes; the turn ends
  // closer in than the eye's other fields, before the nose root between the eyes.
  m += rotateAt(q, centre, 2.0 * r, 0.48 * side * -_Eye_Rotate_Intensity);
  return m;
}

// `vertical` (the brows' reach) weights what moves the brow up or down, so the eyes below
// keep their opening; `along`, a wider fade, the brows' spacing, so the eyes keep theirs.
vec2 brow(vec2 q, vec2 centre, float r, float side, float vertical, float along) {
  float R = 2.3 * r;
  vec2 outward = side * ex;
  vec2 m = shiftAt(q, centre, R, D * (0.04 * _Eyebrow_VerticalOffset_Intensity +
                                      0.035 * side * -_Eyebrow_VerticalOffset_DifferenceLR_Intensity) * ey);
  m += rotateAt(q, centre, R, 0.12 * side * _Eyebrow_Rotate_Intensity);
  m += scaleAlong(q, centre, ey, R, -0.09 * _Eyebrow_VerticalScale_Intensity);
  m *= vertical;
  // Together gets more than apart: the setting's -1 reaches only 0.6 of the float its +1 does.
  // Together also keeps closer to the brow, where the eyes' corners are near; apart
  // spreads wider, so the band between brow and eye is not sheared.
  bool together = _Eyebrow_Interval_Intensity > 0.0;
  float interval = _Eyebrow_Interval_Intensity * (together ? 0.24 : 0.095);
  m += shiftAt(q, centre, R, D * -interval * outward) * (together ? browAlongTight : along);
  m += scaleAlong(q, centre, ex, R, -0.08 * _Eyebrow_Length_Intensity);
  return m;
}

vec2 nose(vec2 q) {
  vec4 axis = _NoseVerticalCenterSeg;  // bridge top to tip; .w the wings' width
  vec2 tip = _MouthAndNoseCenter.zw;
  float w = max(axis.w, 0.05 * D);
  vec2 across = lineNormal(axis);
  float side = lineDistance(axis, q);
  // Bridge: squeezed towards the axis, strongest half-way up the nose.
  vec2 bridgeCentre = crossing(axis, _NoseHorizontalCenterSeg, tip);
  float noseLength = max(_NoseHorizontalCenterSeg.w, 0.1 * D);
  float bridgeAlong = bump(q - mix(tip, bridgeCentre, 0.5), 0.9 * noseLength);
  float bridge = 0.22 * (_Nose_BridgeWidth_Intensity + _Internal_Nose_BridgeWidth_Intensity);
  vec2 m = bridge * bridgeAlong * bump(vec2(side, 0.0), 1.2 * w) * side * across;
  // Wings: scaled across the axis about the tip.
  float wing = 0.15 * (_Nose_Wing_Intensity + _Internal_Nose_Wing_Intensity);
  m += wing * bump(q - tip, 1.3 * w) * side * across;
  m += scaleAt(q, tip, 0.9 * w, 0.1 * _Nose_Tip_Scale_Intensity);
  // Whole nose up or down, and a longer nose: the tip moves down the face.
  m += shiftAt(q, mix(tip, bridgeCentre, 0.3), 1.4 * noseLength, -0.03 * D * _Nose_VerticalOffset_Intensity * ey);
  // The tip's shift stretches the nose above it and ends a fifth of a pupil distance below
  // it, before the upper lip.
  m += ellipse(q - tip, 0.9 * noseLength, 0.9 * noseLength, 0.2 * D) * -0.025 * D * _Nose_Length_Intensity * ey;
  return m;
}

vec2 mouth(vec2 q) {
  vec2 c = _MouthAndNoseCenter.xy;
  float r = max(_MouthHorizontalCenterSeg.w, 0.05 * D);
  float R = 2.2 * r;
  float upper = smoothstep(-0.5 * r, 0.5 * r, dot(q - c, ey));
  // Mouth sizes reach less than half a pupil distance up and down: the nose stays.
  float around = ellipse(q - c, R, 0.4 * D, 0.4 * D);
  vec2 m = around * (-0.15 * _Mouth_Scale_Intensity + 0.04 * _Mouth_Type_Normal_Intensity) * (q - c);
  m += around * -0.04 * _Mouth_Horizontal_Scale_Intensity * dot(q - c, ex) * ex;
  // Lips: the vertical scale about the mouth line, per lip.
  float lips = 0.09 * _Mouth_Lips_Thickness_Intensity -
               0.08 * mix(_Mouth_Lips_Bottom_Thickness_Intensity, _Mouth_Lips_Top_Thickness_Intensity, upper);
  m += ellipse(q - c, 0.9 * R, 0.25 * D, 0.45 * D) * lips * dot(q - c, ey) * ey;
  m += upper * shiftAt(q, c + 0.5 * r * ey, r, 0.03 * D * _Mouth_Lips_Top_Labial_Intensity * ey);
  // The corners lifted, beside the corner stretches of the point table.
  float cornerR = max(0.6 * r, kMinimumRadius * D);
  vec2 lift = 0.008 * D * _Mouth_Corner_Intensity * ey;
  m += shiftAt(q, c - r * ex, cornerR, lift) + shiftAt(q, c + r * ex, cornerR, lift);
  m += upper * scaleAlong(q, c + 0.5 * r * ey, ex, 0.8 * r, 0.05 * _Mouth_Lips_Top_Peak_HorizontalOffset_Intensity);
  return m;
}

// The whole mouth up or down, past the mouth's mask so both lips move alike: the shift
// reaches a quarter of a pupil distance up, so the nose stays, and 0.8 down, over an open mouth's
// lower lip (the chin below follows a little).
vec2 mouthShift(vec2 q) {
  vec2 c = _MouthAndNoseCenter.xy;
  // Across the face it reaches 1.4 pupil distances, so the corners move with the middle.
  return ellipse(q - c, 1.4 * D, 0.25 * D, 0.8 * D) * D *
         (0.03 * _Mouth_VerticalOffset_Intensity + 0.03 * _Internal_Mouth_VerticalOffset_Intensity) * ey;
}

vec2 lowerFace(vec2 q, vec2 faceCentre) {
  // The chin lengthened (or shortened) below the mouth, and scaled about the nose base.
  vec2 base = _ChinDeformationInfo.xy;
  float R = max(_ChinDeformationInfo.z, 0.2 * D);
  vec2 m = scaleAlong(q, base, ey, 1.7 * R, 0.05 * _Face_Chin_Intensity * smoothstep(0.3 * R, -0.3 * R, dot(q - base, ey)));
  m += scaleAt(q, base, 1.6 * R, 0.12 * _Internal_ChinDeformInfo_Intensity);
  // A smaller face: the lower face drawn towards its centre.
  m += scaleAt(q, faceCentre, 1.6 * D, -0.03 * _Face_SmallFace_Intensity);
  return m;
}

vec2 cheekbones(vec2 q, vec2 faceCentre) {
  vec2 m = vec2(0.0);
  for (int k = 0; k < 2; ++k) {
    vec2 c = k == 0 ? _CheekbonePosition.xy : _CheekbonePosition.zw;
    vec2 inward = -sign(dot(c - faceCentre, ex)) * ex;
    m += shiftAt(q, c, 0.6 * D, 0.05 * D * _Face_Cheekbones_Intensity * inward);
  }
  return m;
}

// Forehead and temples, weighted by their masks (wide feathers keep the slope small): a
// negative forehead float raises the hairline, a negative temple float fills the temples.
// The forehead stretches upwards from the brows: nothing moves at the brows, the most from
// half-way up the forehead, where the hairline is; the mask ends it at the face's rim.
vec2 upperFace(vec2 q, vec2 faceCentre, float forehead, float temples) {
  vec2 m = forehead * foreheadUp * -0.1 * D * _Face_Forehead_Intensity * ey;
  vec2 outward = sign(dot(q - faceCentre, ex)) * ex;
  m += temples * 0.04 * D * _Face_TaiYangXue_Intensity * -outward;
  return m;
}


// The region of stretch entry j: 0 .. 11 and 55 .. 71 mouth, 16 .. 23 and 72 .. 75 brows,
// 24 .. 27, 51 .. 54 and 90, 91 eyes, 47 .. 50 and 86 .. 89 nose, the rest the face; its
// damping times its reach. The hairline's entries (13 .. 15) stop before the brows, as the
// forehead's field does; the jaw's (32 .. 35) act below the nose only, so the contour's
// upper half keeps its width.
float stretchWeight(int j, vec2 q) {
  if (j >= 13 && j <= 15) return _FaceDamping.x * faceReach * foreheadUp;  // the hairline's
  if (j >= 32 && j <= 35) {
    return _FaceDamping.x * faceReach * smoothstep(0.1 * D, -0.2 * D, dot(q - _ChinDeformationInfo.xy, ey));
  }
  if (j <= 11 || (j >= 55 && j <= 71)) return _RegionDamping.w * reach.w;
  if ((j >= 16 && j <= 23) || (j >= 72 && j <= 75)) return _RegionDamping.y * reach.y;
  if ((j >= 24 && j <= 27) || (j >= 51 && j <= 54) || j >= 90) return _RegionDamping.x * reach.x;
  if ((j >= 47 && j <= 50) || (j >= 86 && j <= 89)) return _RegionDamping.z * reach.z;
  return _FaceDamping.x * faceReach;
}

vec2 controlPoints(vec2 q) {
  vec2 m = vec2(0.0);
  int faceTypes = int(_DeformationParaCounts.x);
  int noseTypes = int(_DeformationParaCounts.y);
  int total = int(_DeformationParaCounts.w);
  int stretches = StretchCount();
  for (int i = 0; i < total; ++i) {
    vec4 p = Para(i);
    if (i < faceTypes) {
      m += _FaceDamping.x * faceReach * _Face_Types_Intensity * shiftAt(q, p.xy, 0.5 * D, p.zw - p.xy);
    } else if (i < faceTypes + noseTypes) {
      m += _RegionDamping.z * reach.z * _Nose_Types_Intensity * shiftAt(q, p.xy, 0.3 * D, p.zw - p.xy);
    } else {
      int j = i - faceTypes - noseTypes;
      if (j >= stretches) break;
      vec4 s = Stretch(j);
      // The entry's radius, widened by a quarter of the pupil distance: the mesh has thin
      // triangles along the lips, lids and brows that only a smooth field keeps intact.
      if (s.x > 0.0) m += stretchWeight(j, q) * s.y * shiftAt(q, p.xy, length(vec2(s.x, kMinimumRadius * D)), -p.zw);
    }
  }
  return m;
}

// Sets reach and faceReach for the picture point q. Heights are along ey from the eye on
// q's side towards its brow (h the brow's height): the eyes' fields fade out from 0.45 h,
// above the upper lid, to the brow; the brows' fade in from 0.3 h to 0.9 h, below the brow.
void reaches(vec2 q, vec2 leftEye, vec2 rightEye, vec4 m1, vec4 m2) {
  bool left = dot(q - 0.5 * (leftEye + rightEye), ex) < 0.0;
  vec2 eyeCentre = left ? leftEye : rightEye;
  float h = max(dot((left ? _EyebrowPosition.xy : _EyebrowPosition.zw) - eyeCentre, ey), 0.1 * D);
  float up = dot(q - eyeCentre, ey);
  reach = vec4(1.0 - smoothstep(0.45 * h, 1.0 * h, up), smoothstep(0.3 * h, 0.9 * h, up), 1.0, 1.0);
  browAlong = smoothstep(-0.35 * h, 1.0 * h, up);
  browAlongTight = smoothstep(0.1 * h, 1.0 * h, up);
  vec2 brows = 0.5 * (_EyebrowPosition.xy + _EyebrowPosition.zw);
  foreheadUp = smoothstep(0.1, 0.5, dot(q - brows, ey) / D);
  faceReach = 1.0 - max(max(m1.g, m1.b), max(m2.r, m2.g));
}

// Everything that moves the picture point q, before the movable weight.
vec2 displacement(vec2 q, vec4 m1, vec4 m2, vec4 m3) {
  vec2 leftPupil = _EyePosition.xy, rightPupil = _EyePosition.zw;
  vec2 faceCentre = mix(0.5 * (leftPupil + rightPupil), _MouthAndNoseCenter.xy, 0.6);
  vec2 leftEye = crossing(_LeftEyeHorizontalCenterSeg, _LeftEyeVerticalCenterSeg, leftPupil);
  vec2 rightEye = crossing(_RightEyeHorizontalCenterSeg, _RightEyeVerticalCenterSeg, rightPupil);
  reaches(q, leftEye, rightEye, m1, m2);
  vec4 damping = _RegionDamping * vec4(reach.x, 1.0, reach.zw);
  float face = _FaceDamping.x * faceReach;
  vec2 move = damping.x * m1.g * (eye(q, leftEye, leftPupil, _LeftEyeHorizontalCenterSeg.w, -1.0) +
                                  eye(q, rightEye, rightPupil, _RightEyeHorizontalCenterSeg.w, 1.0));
  move += damping.y * m1.b * (brow(q, _EyebrowPosition.xy, _LeftEyebrowHorizontalCenterSeg.w, -1.0, reach.y, browAlong) +
                              brow(q, _EyebrowPosition.zw, _RightEyebrowHorizontalCenterSeg.w, 1.0, reach.y, browAlong));
  move += damping.z * m2.r * nose(q);
  move += damping.w * (m2.g * mouth(q) + mouthShift(q));
  move += face * (m2.b * lowerFace(q, faceCentre) + m3.r * cheekbones(q, faceCentre) +
                  upperFace(q, faceCentre, m3.g, m3.b));
  move += controlPoints(q);
  return move;
}

vec2 displacementAt(vec2 q, vec2 canonical) {
  return displacement(q, textureLod(_MaskTex, canonical, 0.0), textureLod(_MaskTex2, canonical, 0.0),
                      textureLod(_MaskTex3, canonical, 0.0));
}

void main() {
  vec2 size = _ImageSize.xy;
  vec2 q = (vesk_Position.xy + 0.5) * size;
  vec2 d = _EyePosition.zw - _EyePosition.xy;
  D = length(d);
  ex = D > 0.0 ? d / D : vec2(1.0, 0.0);
  ey = vec2(-ex.y, ex.x);

  vec2 move = displacementAt(q, vesk_UV2);
  float movable = textureLod(_MaskTex, vesk_UV2, 0.0).r;

  // The outer ring and the corners stay put: the movable weight is 0 there, and the
  // canonical square's border is held exactly.
  vec2 border = abs(vesk_UV2 - 0.5);
  float held = step(max(border.x, border.y), 0.499);
  move *= movable * held;
  if (D <= 1.0) move = vec2(0.0);

  uv = vesk_UV;
  gl_Position = vesk_MatrixMVP * vec4(vesk_Position.xy + move / size, vesk_Position.z, 1.0);
}

