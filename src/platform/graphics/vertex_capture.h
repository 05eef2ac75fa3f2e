#pragma once

#include <memory>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace vesk {

class Material;
class Mesh;
namespace detail {
class ShaderVariant;
}

// Reads back where a material's vertex stage puts each vertex of a mesh (gl_Position,
// clip space), through transform feedback, with the material's values and keywords as a
// draw would use them. The program is the same shader text as the material's variant,
// linked once more to record its output; it is made on first use and kept while the
// material's shader and keywords stay the same. For tests and tools.
class VertexCapture {
 public:
  explicit VertexCapture(int pass = 0);
  ~VertexCapture();
  VertexCapture(const VertexCapture&) = delete;
  VertexCapture& operator=(const VertexCapture&) = delete;

  // One clip-space position per mesh vertex; empty when the variant does not build or the
  // driver records nothing (logged).
  std::vector<Vector4> Positions(Mesh& mesh, Material& material, const Matrix4x4& objectToWorld,
                                 const Matrix4x4& viewProjection);

 private:
  int pass_;
  const void* shader_ = nullptr;
  uint64_t keywordMask_ = 0;
  std::unique_ptr<detail::ShaderVariant> variant_;
};

}  // namespace vesk
