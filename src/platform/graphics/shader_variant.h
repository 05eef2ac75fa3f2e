#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gl/objects.h"
#include "platform/gl/program_ops.h"

namespace vesk::detail {

struct ShaderSource;
struct ShaderPassSource;

// What feeds a uniform at draw time.
enum class UniformRole : uint8_t { Value, Sampler, TextureST, TexelSize, MatrixMVP, MatrixVP, ObjectToWorld };

struct BoundUniform {
  int propertyId;
  int location;
  gl::UniformType type;
  int arraySize;
  UniformRole role;
  int unit = -1;          // samplers
  int textureId = -1;     // TextureST / TexelSize: the sampler's property
};

// One linked program of a shader pass with the uniforms it reads.
class ShaderVariant {
 public:
  // `captureVaryings`: vertex outputs to record by transform feedback (vertex_capture.h).
  static std::unique_ptr<ShaderVariant> Build(const ShaderSource& shader, const ShaderPassSource& pass,
                                              std::span<const std::string* const> keywords, std::string& error,
                                              std::span<const char* const> captureVaryings = {});
  uint32_t program() const { return program_.id(); }
  const std::vector<BoundUniform>& uniforms() const { return uniforms_; }

 private:
  gl::Program program_;
  std::vector<BoundUniform> uniforms_;
};

}  // namespace vesk::detail
