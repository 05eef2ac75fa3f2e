/*
 * Runs a material's vertex stage over a mesh on the GPU and returns the recorded clip-space
 * positions. A capture program is built when shader or keywords change, then bound with the
 * material's uniforms, and the recorded floats are grouped by four.
 */
#include "platform/graphics/vertex_capture.h"

#include <string>

#include "platform/gl/state.h"
#include "platform/gl/transform_feedback_ops.h"
#include "platform/graphics/draw_call.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/shader_source.h"
#include "platform/graphics/shader_variant.h"
#include "platform/log/log.h"

namespace vesk {

VertexCapture::VertexCapture(int pass) : pass_(pass) {}
// Defined here because the header only forward-declares ShaderVariant, and unique_ptr needs the
// full type to delete it.
VertexCapture::~VertexCapture() = default;

std::vector<Vector4> VertexCapture::Positions(Mesh& mesh, Material& material, const Matrix4x4& objectToWorld,
                                              const Matrix4x4& viewProjection) {
  Shader* shader = material.shader().get();
  // A material without a shader or a pass outside the shader's range gives an empty result with no
  // log.
  if (shader == nullptr || pass_ < 0 || pass_ >= shader->passCount()) return {};
  if (!variant_ || shader_ != shader || keywordMask_ != material.keywordMask()) {
    std::vector<const std::string*> defines;
    for (size_t i = 0; i < shader->keywords().size(); ++i) {
      // Bit i stands for keywords()[i], so a mask of 5 defines keywords 0 and 2.
      if (material.keywordMask() & (uint64_t{1} << i)) defines.push_back(&shader->keywords()[i]);
    }
    static constexpr const char* kVaryings[] = {"gl_Position"};
    std::string error;
    variant_ = detail::ShaderVariant::Build(shader->source(), shader->pass(pass_), defines, error, kVaryings);
    shader_ = shader;
    keywordMask_ = material.keywordMask();
    // A failed build leaves variant_ null, so the next call builds and logs again even with
    // unchanged keys.
    if (!variant_) {
      log::error("VertexCapture: shader '" + shader->name() + "' does not build for capture. " + error);
      return {};
    }
  }
  if (mesh.PrepareDraw() == 0) return {};
  // Drawing needs a complete framebuffer even with rasterising off.
  TemporaryRenderTexture target(1, 1);
  ActiveTargetScope scope(target.get());
  detail::BindMaterialUniforms(*variant_, material, objectToWorld, viewProjection);
  const std::vector<float> floats = gl::CaptureVertexOutputs(mesh.vertexCount(), 4);
  gl::state::BindVertexArray(0);
  gl::state::UseProgram(0);
  std::vector<Vector4> positions;
  positions.reserve(floats.size() / 4);
  // Only whole groups of four count: 10 floats would give two positions.
  for (size_t i = 0; i + 3 < floats.size(); i += 4) {
    positions.push_back({floats[i], floats[i + 1], floats[i + 2], floats[i + 3]});
  }
  if (positions.empty()) log::error("VertexCapture: the driver recorded no vertices");
  return positions;
}

}  // namespace vesk
