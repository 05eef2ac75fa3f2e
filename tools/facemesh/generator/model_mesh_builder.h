#pragma once

#include <string>
#include <vector>

#include "generator/landmark_file.h"

namespace facemesh {

// The deformation model mesh tables, built from the canonical face.
struct ModelMeshTables {
  std::vector<Vector2> controlPoints;  // the 283 control points of the canonical face
  std::vector<Vector2> vertexUV;       // 281: canonical coordinate of vertex k
  std::vector<float> uvs;              // 562
  std::vector<int> triangles;          // 1656: clockwise in the canonical coordinates
  double smallestAngle = 0;
};

// Fraction of the square's half-width that the face and its rim fill, around the middle
// of the nose bridge.
constexpr float kModelFaceExtent = 0.76f;

// The control points (the 277 reshaping points with the circle points) of the canonical
// face. Points 0..276 and the nose bridge middle are placed by one similarity: the middle
// of the nose bridge at (0.5, 0.5), the farthest of them kModelFaceExtent of the way to
// the square's edge. The eight circle points go to the square's corners (the diagonal
// ones) and edge midpoints (the others), the directions they have on an upright face.
// Triangulated with the square's outline, the eye, brow and lip contours as edges.
bool BuildModelMesh(const Landmarks& canonical, ModelMeshTables& out, std::string& error);

}  // namespace facemesh
