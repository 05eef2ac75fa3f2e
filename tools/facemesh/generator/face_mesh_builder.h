#pragma once

#include <array>
#include <string>
#include <vector>

#include "generator/landmark_file.h"
#include "generator/triangulation.h"

namespace facemesh {

// The face mesh tables, built from the canonical face.
struct FaceMeshTables {
  std::vector<Vector2> extended;    // the 612 extended points of the canonical face
  std::vector<Vector2> pointUV;     // texture coordinate of extended point j
  std::vector<int> boundary;        // extended points on the mesh's outline, counter-clockwise
  std::array<int, 612> vertexOf{};  // defaultVertexs: extended point j -> vertex
  std::vector<float> uvs;           // 1224: per vertex
  std::vector<int> triangles;       // 3522: vertex indices, clockwise in texture space
  double smallestAngle = 0;         // degrees, over all triangles
  // The layout: u = kMinU + (x - low.x) * scale.x, v = kMinV + (y - low.y) * scale.y.
  Vector2 low, scale;

  Vector2 ToUV(Vector2 p) const;
  Vector2 FromUV(Vector2 uv) const;
};

// Texture range of the layout.
constexpr float kMinU = 0.2380f, kMaxU = 0.7464f, kMinV = 0.2848f, kMaxV = 0.7817f;

// Runs the extended-point construction on the canonical face, maps it into the texture
// range (each axis stretched to its span), triangulates it inside its outline with the
// lip, eye and brow contours as edges, and numbers the vertices.
bool BuildFaceMesh(const Landmarks& canonical, FaceMeshTables& out, std::string& error);

}  // namespace facemesh
