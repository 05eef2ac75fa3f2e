/*
 * Manages a face record's validity and its reset to an empty state.
 */
#include "face_model/vesk_face_feature.h"

namespace VeskEditEngine {

VeskFaceFeature::VeskFaceFeature() {
  ExtentionFaceMaskPoints.reserve(202);
  ExtentionEyepartPoints.reserve(205);
  ExtentionLipPoints.reserve(112);
  allPoints.reserve(106);
  extensionPoints.reserve(113);
}

void VeskFaceFeature::SetConfidence(float value) {
  _confidence = value;
  // The bound is exclusive: a confidence of exactly 0.75 is not valid.
  isValid = value > 0.75f;
}

void VeskFaceFeature::ClearAll() {
  SetConfidence(0);
  // The id becomes the one-character text 0, not an empty string.
  faceId.assign(1, '0');
  isValid = false;
  faceRect = {};
  FaceState = {};
  FaceAction = {};
  OrgPoints.clear();
  ExtentionEyepartPoints.clear();
  ExtentionFaceMaskPoints.clear();
  ExtentionLipPoints.clear();
  allPoints.clear();
  extensionPoints.clear();
}

}  // namespace VeskEditEngine
