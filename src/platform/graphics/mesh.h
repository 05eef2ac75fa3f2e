#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gl/objects.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"

namespace vesk {

// Axis-aligned box.
struct Bounds {
  Vector3 center, size;
  Vector3 min() const { return center - size * 0.5f; }
  Vector3 max() const { return center + size * 0.5f; }
  bool operator==(const Bounds&) const = default;
};

// Triangles with positions and two texture-coordinate sets. Changes stay on the CPU
// until the next draw uploads them.
class Mesh final : public Tracked {
 public:
  Mesh();
  Mesh(const Mesh& other);  // the data; GPU buffers are made anew
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh();

  // A unit square centred on the origin in the x-y plane, uv (0, 0) at its bottom left.
  static std::unique_ptr<Mesh> CreateQuad();

  std::string name;

  // Also recomputes the bounds.
  void SetVertices(std::span<const Vector3> vertices);
  // Channel 0 is uv, 1 is uv2; must match the vertex count (or be empty), else one log
  // line and no change.
  void SetUVs(int channel, std::span<const Vector2> uvs);
  // Indices into the vertices, three per triangle; only sub-mesh 0 exists. Bad indices
  // are refused with one log line.
  void SetTriangles(std::span<const int> triangles, int submesh = 0);
  // Adds vertices with their uvs (same count) and triangles whose indices count from the
  // first added vertex, growing the bounds; in time proportional to what is added.
  // Mismatched or out-of-range input is refused with one log line.
  void Append(std::span<const Vector3> vertices, std::span<const Vector2> uvs, std::span<const int> triangles);
  void Clear();

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Vector2>& uv2() const { return uv2_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }

  // Internal: uploads what changed and binds the vertex array; the number of indices to
  // draw, 0 when there is nothing valid to draw.
  int PrepareDraw();

  // Attribute locations shared with the shader preamble.
  static constexpr int kPositionLocation = 0, kUVLocation = 1, kUV2Location = 2;

 private:
  bool IndicesValid() const;

  std::vector<Vector3> vertices_;
  std::vector<Vector2> uv_, uv2_;
  std::vector<int> triangles_;
  Bounds bounds_;
  bool verticesDirty_ = true, indicesDirty_ = true;
  bool invalidReported_ = false;
  int uploadedIndices_ = 0;
  gl::VertexArray vertexArray_;
  gl::Buffer vertexBuffer_, indexBuffer_;
};

}  // namespace vesk
