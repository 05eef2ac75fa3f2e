#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/objects.h"

// Compiling, linking and feeding GLSL ES programs.
namespace vesk::gl {

enum class UniformType : uint8_t {
  Float, Vec2, Vec3, Vec4, Int, IVec2, IVec3, IVec4, Bool, Mat3, Mat4, Sampler2D, Unsupported,
};

struct UniformInfo {
  std::string name;  // without a trailing "[0]" for arrays
  int location = -1;
  UniformType type = UniformType::Unsupported;
  int arraySize = 1;
};

struct AttributeBinding {
  const char* name;
  int location;
};

struct BuiltProgram {
  Program program;
  std::vector<UniformInfo> uniforms;
};

// Compiles and links; on failure returns nothing and puts the stage ("vertex",
// "fragment" or "link") and the driver's message into `error`. `captureVaryings` names
// vertex outputs that transform feedback records, interleaved (transform_feedback_ops.h).
std::optional<BuiltProgram> BuildProgram(std::string_view vertexSource, std::string_view fragmentSource,
                                         std::span<const AttributeBinding> attributes, std::string& error,
                                         std::span<const char* const> captureVaryings = {});

// Uniform uploads into the program in use. `count` is the number of array elements.
void SetUniformFloats(int location, UniformType type, const float* values, int count);
void SetUniformInts(int location, UniformType type, const int* values, int count);
void SetUniformMatrix4(int location, const float* columnMajor, int count);

}  // namespace vesk::gl
