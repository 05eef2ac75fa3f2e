// Mesh::Append: growing a mesh piece by piece, for meshes that collect many small shapes.
#include <algorithm>
#include <string>

#include "platform/graphics/mesh.h"
#include "platform/log/log.h"

namespace vesk {

// Adds a piece to the end of the mesh without rescanning what is there. Input is checked first, so
// a refused call changes nothing. The box grows from the current bounds, including ones given to
// SetBounds; an empty mesh starts from the first new vertex. The base is read before the vertices
// are inserted: with 4 already present, new indices 0, 1, 2 become 4, 5, 6. A uv2 set in use is
// padded to the new count, while an empty one stays empty. The next draw uploads both buffers
// whole.
void Mesh::Append(std::span<const Vector3> vertices, std::span<const Vector2> uvs, std::span<const int> triangles) {
  const int added = static_cast<int>(vertices.size());
  const bool inRange = std::all_of(triangles.begin(), triangles.end(), [added](int i) { return i >= 0 && i < added; });
  // Earlier vertices without uvs would shift the new uvs onto the wrong vertices.
  const bool uvsLine = uvs.size() == vertices.size() && uv_.size() == vertices_.size();
  if (!uvsLine || triangles.size() % 3 != 0 || !inRange) {
    log::error("Mesh '" + name + "': appending " + std::to_string(vertices.size()) + " vertices, " +
               std::to_string(uvs.size()) + " uvs and " + std::to_string(triangles.size()) +
               " indices refused");
    return;
  }
  if (vertices.empty()) return;
  const bool hadVertices = !vertices_.empty();
  Vector3 lo = hadVertices ? bounds_.min() : vertices[0];
  Vector3 hi = hadVertices ? bounds_.max() : vertices[0];
  for (const Vector3& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  bounds_ = {(lo + hi) * 0.5f, hi - lo};

  const int base = vertexCount();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  uv_.insert(uv_.end(), uvs.begin(), uvs.end());
  if (!uv2_.empty()) uv2_.resize(vertices_.size());
  for (int i : triangles) triangles_.push_back(base + i);
  verticesDirty_ = indicesDirty_ = true;
  invalidReported_ = false;
}

}  // namespace vesk
