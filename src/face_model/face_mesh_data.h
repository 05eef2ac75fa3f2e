#pragma once

#include <span>
#include <vector>

#include "platform/math/vector.h"

namespace VeskEditEngine {

// One face's mesh as plain data, ready for vesk::Mesh: vertex DefaultFaceData::
// defaultVertexs[j] sits at extended point j in canvas pixel space (z = 0); the texture
// coordinates and triangles are the shared built-in tables.
struct FaceMeshData {
  std::vector<vesk::Vector3> vertices;  // empty until the face is built
  std::span<const vesk::Vector2> uvs;
  std::span<const int> triangles;

  bool empty() const { return vertices.empty(); }
};

// The 612 texture coordinates of DefaultFaceData::uvs as 2-vectors.
std::span<const vesk::Vector2> FaceMeshUVs();
// DefaultFaceData::triangles itself.
std::span<const int> FaceMeshTriangles();

// Places face `faceIndex`'s vertices from its extended points: vertex defaultVertexs[j]
// takes point j; vertices without a point (a shorter list) stay at the origin, points
// beyond the 612th are ignored. An index outside `faceMeshs` is logged and changes nothing.
void UpdateMesh(std::vector<FaceMeshData>& faceMeshs, int faceIndex,
                std::span<const vesk::Vector2> pointList);

}  // namespace VeskEditEngine
