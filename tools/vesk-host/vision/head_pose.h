#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// A generic adult face in millimetres, in the head's frame (x towards the picture's
// right for a frontal face, y up, z towards the viewer, nose tip at the origin), keyed by
// the engine landmark it stands for. Only points that keep their place on the skull are
// used: eye corners and nose. No pupils; no mouth or chin, which move with a smile or an
// open mouth and would tilt the fit; no contour ends, which slide along the silhouette.
struct ModelPoint {
  int landmark;
  cv::Point3f position;
};
const std::vector<ModelPoint>& GenericFaceModel();

// Rotation of the head in the picture's frame (y up, z towards the viewer):
// Rz(roll) * Ry(yaw) * Rx(-pitch), so that yaw and pitch are measured in the head's own
// frame once its lean (roll) is taken out. PoseFromRotation is its inverse.
cv::Matx33d HeadRotation(const HeadPose& pose);
HeadPose PoseFromRotation(const cv::Matx33d& rotation);

// The simple pinhole camera assumed for a photo whose focal length is unknown: focal
// length = the longer side in pixels (about a 53 degree field of view), centred.
cv::Matx33d AssumedCamera(cv::Size picture);

// Roll from the line between the two pupils (L[74] -> L[77]), in radians.
float RollFromEyeLine(const Landmarks106& points);

// Yaw and pitch from a perspective fit of GenericFaceModel to the landmarks (pixels, top
// row first), measured against the line of sight to the head (a face that looks into the
// lens is frontal wherever it is in the picture); roll from the eye line. For the rotation
// order of HeadRotation the eye line's slope is the roll, so both measures agree. False,
// with `pose` holding only the roll, when the fit fails.
bool EstimateHeadPose(const Landmarks106& points, cv::Size picture, HeadPose& pose);

}  // namespace vesk::host::vision
