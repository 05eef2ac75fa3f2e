#pragma once

#include <span>
#include <vector>

#include "platform/math/vector.h"

namespace VeskEditEngine::IDPhoto {

// 2-D landmark geometry of the ID-photo stages. ExtendsFacePoints turns a face's 106
// landmarks into the 277 points the reshaping mesh is built from; the order is part of
// the data model (the reshaping point table names points by index):
//   0..105   the landmarks, converted       106..111 forehead     112..120 left eye
//   121..129 right eye    130..144 nose     145..154 mouth        155..156 cheeks
//   157..194 rim: contour then forehead pushed outward             195..226 eye rings
//   227..242 eyebrows     243..260 outside nose and mouth          261..264 inner eye corners
//   265..276 midpoints
// The lists are shared state, refilled by every call (main thread only).
class IDPhotoCommon {
 public:
  using Vector2 = vesk::Vector2;
  using PointList = std::vector<Vector2>;

  static inline PointList extendPoints;
  static inline PointList extendPoints_mp;     // mouth, 10
  static inline PointList extendPoints_np;     // nose, 15
  static inline PointList extendPoints_elp;    // around the left eye, 9
  static inline PointList extendPoints_erp;    // around the right eye, 9
  static inline PointList extendPoints_fhp;    // forehead, 6
  static inline PointList extendPoints_fcp;    // cheeks, 2
  static inline PointList extendPoints_fpp;    // rim, 38
  static inline PointList extendPoints_epe;    // eye rings, 32
  static inline PointList extendPoints_eebp;   // eyebrows, 16
  static inline PointList extendPoints_embep;  // outside nose and mouth, 18
  static inline PointList extendPoints_epv2;   // inner eye corners, 4
  static inline float lastEyeDistance = 0;

  // The 277 points, in pixels from the image's lower left corner, y up. `pointType` 0
  // takes landmarks normalised 0..1 with y measured downward; any other value takes pixels
  // from the image centre. `normalize` is not used. Returns extendPoints itself: copy it
  // before the next call. Fewer than 106 landmarks is a caller error (std::invalid_argument).
  // Finite landmarks give finite points, coincident ones included (no direction is then
  // no movement); lip segments that do not cross put mouth point 8 at (0, 0).
  static const PointList& ExtendsFacePoints(std::span<const Vector2> orgPoints, Vector2 orgSize, int pointType,
                                            bool normalize);

  static Vector2 CenterOfPoints(Vector2 a, Vector2 b);
  static Vector2 CenterOfPoints(Vector2 a, Vector2 b, Vector2 c);
  static Vector2 CenterOfPoints(Vector2 a, Vector2 b, Vector2 c, Vector2 d);
  // Where segment a-b crosses segment c-d; (0, 0) when they do not cross.
  static Vector2 CrossPoint(Vector2 a, Vector2 b, Vector2 c, Vector2 d);
  // sp moved `distance` towards ep; a segment of 0.00001 or shorter gives no direction.
  static Vector2 PointAtSegDirection(Vector2 sp, Vector2 ep, float distance);

  // Default crop region (x, y, width, height) of a makeup item type on the 3000 x 4000
  // reference canvas; (0, 0, 0, 0) for an unknown type.
  static vesk::Vector4 GetCropOffsetWithType(int type);
  // (1, 1) for Complexion (9), else (3000, 4000).
  static Vector2 GetFullSizeWithType(int type);
  // The slider value maps onto 0..makeupDefaultOpacity up to slideStartOpacity and onto
  // makeupDefaultOpacity..1 above it.
  static float ComputeMakeupRealOpacity(float makeupDefaultOpacity, float slideStartOpacity, float realOpacity);

 private:
  static void ExtendsMouthPoints(const PointList& P);
  static void ExtendsNosePoints(const PointList& P);
  static void ExtendsEyesLeftPoints(const PointList& P);
  static void ExtendsEyesRightPoints(const PointList& P);
  static void ExtendsForeheadPoints(const PointList& P);
  static void ExtendsCheekPoints(const PointList& P);
  static void ExtendsFaceProtectAreaPoints(const PointList& orgPoints, const PointList& foreheadPoints);
  static void ExtendsEyesPointsExtV2(const PointList& P);
  static void ExtendsEyesPointsExt(const PointList& orgPoints, const PointList& extendP);
  static void ExtendsEyebrowPoints(const PointList& P);
  static void ExtendsNoseAndMouthPointsExt(const PointList& P);
  static void TurnCorrection(PointList& E);
};

}  // namespace VeskEditEngine::IDPhoto
