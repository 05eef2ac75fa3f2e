#pragma once

#include <string>
#include <vector>

#include "face_model/vesk_face_action.h"
#include "face_model/vesk_face_state.h"
#include "platform/math/vector.h"

namespace VeskEditEngine {

// The record every face-aware component works from: landmarks in canvas pixel space (origin
// at the working image's centre, one unit per pixel, y up), the extended points the face
// mesh is made of, head pose and eye state.
class VeskFaceFeature {
 public:
  using PointList = std::vector<vesk::Vector2>;

  VeskFaceFeature();

  bool isValid = false;
  std::string faceId = "0";
  vesk::Vector2 EyeOpenFactor;  // openness of the left (x) and right (y) eye, 0..1
  vesk::Rect faceRect;          // not filled by the engine
  VeskFaceState FaceState;
  VeskFaceAction FaceAction;    // not filled by the engine
  PointList OrgPoints;          // the 106 landmarks
  PointList ExtentionFaceMaskPoints;
  PointList ExtentionFaceMaskPoints1;  // the 612 extended points, vertices of the face mesh
  PointList ExtentionEyepartPoints;
  PointList ExtentionLipPoints;
  float HeadWidthRatio = 0;  // pixels between the contour's two ends, L[0] and L[32]
  PointList allPoints;
  PointList extensionPoints;

  // The smoothed landmarks are the landmarks themselves: one list, so a change through
  // either name is seen through the other.
  PointList& SmoothPoints() { return OrgPoints; }
  const PointList& SmoothPoints() const { return OrgPoints; }

  // Writing the confidence also decides validity (above 0.75). The engine never writes it.
  float confidence() const { return _confidence; }
  void SetConfidence(float value);

  // Back to an empty record; keeps the extended points, eye openness and head width.
  void ClearAll();

 private:
  float _confidence = 0;
};

}  // namespace VeskEditEngine
