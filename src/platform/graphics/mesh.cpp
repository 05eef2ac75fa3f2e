/*
 * Keeps mesh data in CPU arrays and sends it to the GPU only when a draw asks for it. The setters
 * check their input, replace an array and raise a dirty flag; PrepareDraw uploads the flagged
 * parts, clears the flags and binds the vertex array. Vertices have to be set before uvs and
 * triangles, because both are checked against the current vertex count.
 */
#include "platform/graphics/mesh.h"

#include <algorithm>
#include <string>

#include "platform/gl/draw_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/live_objects.h"
#include "platform/log/log.h"

namespace vesk {

Mesh::Mesh() { detail::CountLive(detail::LiveKind::Mesh, 1); }

// The dirty flags keep their initial true and the GL objects start empty, so the copy's first draw
// creates and fills its own buffers.
Mesh::Mesh(const Mesh& other)
    : Tracked(other),
      name(other.name),
      vertices_(other.vertices_),
      uv_(other.uv_),
      uv2_(other.uv2_),
      triangles_(other.triangles_),
      bounds_(other.bounds_) {
  detail::CountLive(detail::LiveKind::Mesh, 1);
}

Mesh::~Mesh() { detail::CountLive(detail::LiveKind::Mesh, -1); }

std::unique_ptr<Mesh> Mesh::CreateQuad() {
  auto quad = std::make_unique<Mesh>();
  quad->name = "Quad";
  const Vector3 corners[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  const Vector2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  quad->SetVertices(corners);
  quad->SetUVs(0, uvs);
  quad->SetTriangles(triangles);
  return quad;
}

// Uvs and triangles stay as they are even if the count changes; PrepareDraw copes with the
// mismatch. A new vertex list may also make old triangles valid or invalid, so the error may be
// logged again.
void Mesh::SetVertices(std::span<const Vector3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  verticesDirty_ = true;
  invalidReported_ = false;
  RecalculateBounds();
}

void Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
  if (channel != 0 && channel != 1) {
    log::error("Mesh '" + name + "': no uv channel " + std::to_string(channel));
    return;
  }
  if (!uvs.empty() && uvs.size() != vertices_.size()) {
    log::error("Mesh '" + name + "': " + std::to_string(uvs.size()) + " uvs for " +
               std::to_string(vertices_.size()) + " vertices");
    return;
  }
  (channel == 0 ? uv_ : uv2_).assign(uvs.begin(), uvs.end());
  verticesDirty_ = true;
}

void Mesh::SetTriangles(std::span<const int> triangles, int submesh) {
  if (submesh != 0) {
    log::error("Mesh '" + name + "': only sub-mesh 0 exists");
    return;
  }
  const int n = vertexCount();
  // All or nothing: with 4 vertices the indices 0 to 3 pass, and a single 4 refuses the list and
  // keeps the old triangles.
  const bool inRange = std::all_of(triangles.begin(), triangles.end(), [n](int i) { return i >= 0 && i < n; });
  if (triangles.size() % 3 != 0 || !inRange) {
    log::error("Mesh '" + name + "': triangle list of " + std::to_string(triangles.size()) +
               " indices is not valid for " + std::to_string(n) + " vertices");
    return;
  }
  triangles_.assign(triangles.begin(), triangles.end());
  indicesDirty_ = true;
  invalidReported_ = false;
}

void Mesh::Clear() {
  vertices_.clear();
  uv_.clear();
  uv2_.clear();
  triangles_.clear();
  bounds_ = {};
  verticesDirty_ = indicesDirty_ = true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a real vertex, not from zero, keeps the origin out of the box. Corners (0, 0, 0)
  // and (4, 2, 0) give centre (2, 1, 0) and size (4, 2, 0).
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  bounds_ = {(lo + hi) * 0.5f, hi - lo};
}

// Needs no test for negative indices, since SetTriangles and Append let none in.
bool Mesh::IndicesValid() const {
  const int n = vertexCount();
  return std::all_of(triangles_.begin(), triangles_.end(), [n](int i) { return i < n; });
}

int Mesh::PrepareDraw() {
  if (vertices_.empty() || triangles_.empty()) return 0;
  // The vertices may have shrunk after the triangles were set.
  if ((verticesDirty_ || indicesDirty_) && !IndicesValid()) {
    if (!invalidReported_) {
      log::error("Mesh '" + name + "': triangles refer to missing vertices; not drawn");
      invalidReported_ = true;
    }
    // The dirty flags stay set, so the check runs again on the next draw and the mesh recovers
    // once its data fits.
    return 0;
  }
  // GL objects are created at the first valid draw, so a mesh can be built and filled without
  // touching GL.
  if (!vertexArray_) {
    vertexArray_ = gl::VertexArray::Create();
    vertexBuffer_ = gl::Buffer::Create();
    indexBuffer_ = gl::Buffer::Create();
    const gl::VertexAttribute attributes[] = {
        {kPositionLocation, 3, 0}, {kUVLocation, 2, 12}, {kUV2Location, 2, 20}};
    // The stride of 28 bytes is seven floats: position at 0, uv at 12, uv2 at 20. The packing loop
    // below must keep this layout.
    gl::DescribeVertexArray(vertexArray_, vertexBuffer_, indexBuffer_, 28, attributes);
  }
  if (verticesDirty_) {
    // Interleaved: position, uv, uv2; a missing uv set reads as zero.
    std::vector<float> data(vertices_.size() * 7, 0.0f);
    // The size tests matter when vertices were replaced after the uvs: surplus uvs are ignored and
    // vertices without one keep zero.
    for (size_t i = 0; i < vertices_.size(); ++i) {
      float* d = &data[i * 7];
      d[0] = vertices_[i].x, d[1] = vertices_[i].y, d[2] = vertices_[i].z;
      if (i < uv_.size()) d[3] = uv_[i].x, d[4] = uv_[i].y;
      if (i < uv2_.size()) d[5] = uv2_[i].x, d[6] = uv2_[i].y;
    }
    gl::UploadVertices(vertexBuffer_, data.data(), data.size() * sizeof(float));
    verticesDirty_ = false;
  }
  if (indicesDirty_) {
    gl::UploadIndices(indexBuffer_, triangles_.data(), triangles_.size() * sizeof(int));
    uploadedIndices_ = static_cast<int>(triangles_.size());
    indicesDirty_ = false;
  }
  gl::state::BindVertexArray(vertexArray_.id());
  return uploadedIndices_;
}

}  // namespace vesk
