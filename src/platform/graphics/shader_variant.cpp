/*
 * Builds the linked program for one pass and keyword set, then sorts its uniforms by what must
 * feed them when drawing. Both stage texts go to the program builder, which hands back the program
 * and a list of its uniforms; each supported one becomes an entry with property ID, location and
 * role. Sampler units are written into the program here, and each entry keeps its unit number.
 */
#include "platform/graphics/shader_variant.h"


#include "platform/gl/state.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/shader_source.h"

namespace vesk::detail {

std::unique_ptr<ShaderVariant> ShaderVariant::Build(const ShaderSource& shader, const ShaderPassSource& pass,
                                                    std::span<const std::string* const> keywords,
                                                    std::string& error,
                                                    std::span<const char* const> captureVaryings) {
  const std::string vertex = BuildStageSource(shader, pass, true, keywords);
  const std::string fragment = BuildStageSource(shader, pass, false, keywords);
  const gl::AttributeBinding attributes[] = {{"vesk_Position", Mesh::kPositionLocation},
                                             {"vesk_UV", Mesh::kUVLocation},
                                             {"vesk_UV2", Mesh::kUV2Location}};
  auto built = gl::BuildProgram(vertex, fragment, attributes, error, captureVaryings);
  if (!built) return nullptr;

  auto variant = std::make_unique<ShaderVariant>();
  variant->program_ = std::move(built->program);
  // The sampler units set in the loop go to the program in use, so this one has to be current
  // first. It is still current on return.
  gl::state::UseProgram(variant->program_.id());
  int nextUnit = 0;
  for (const auto& u : built->uniforms) {
    if (u.type == gl::UniformType::Unsupported) continue;
    BoundUniform b{Shader::PropertyToID(u.name), u.location, u.type, u.arraySize, UniformRole::Value};
    // "_X_ST" and "_X_TexelSize" belong to texture "_X" by name alone: the sampler
    // itself may be unused and so absent from the program.
    auto linked = [&](std::string_view suffix) -> int {
      // The size test refuses a name that is nothing but the suffix: "_ST" gives -1, while
      // "_MainTex_ST" gives the ID of "_MainTex".
      if (u.name.size() <= suffix.size() || !u.name.ends_with(suffix)) return -1;
      return Shader::PropertyToID(std::string_view(u.name).substr(0, u.name.size() - suffix.size()));
    };
    if (u.name == "vesk_MatrixMVP") {
      b.role = UniformRole::MatrixMVP;
    } else if (u.name == "vesk_MatrixVP") {
      b.role = UniformRole::MatrixVP;
    } else if (u.name == "vesk_ObjectToWorld") {
      b.role = UniformRole::ObjectToWorld;
    } else if (u.type == gl::UniformType::Sampler2D) {
      // Sampler arrays get no entry and use up no unit, so the units handed out run on from 0
      // without gaps.
      if (u.arraySize != 1) continue;
      b.role = UniformRole::Sampler;
      b.unit = nextUnit++;
      gl::SetUniformInts(u.location, u.type, &b.unit, 1);
    } else if (u.type == gl::UniformType::Vec4 && (b.textureId = linked("_ST")) >= 0) {
      b.role = UniformRole::TextureST;
    } else if (u.type == gl::UniformType::Vec4 && (b.textureId = linked("_TexelSize")) >= 0) {
      b.role = UniformRole::TexelSize;
    }
    variant->uniforms_.push_back(b);
  }
  return variant;
}

}  // namespace vesk::detail
