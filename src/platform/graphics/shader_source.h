#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/state.h"

namespace vesk::detail {

// One pass of a shader file: its stages' code (with #line markers that keep the driver's
// line numbers those of the file) and its render state.
struct ShaderPassSource {
  std::string name;
  std::string vertex, fragment;
  gl::BlendState blend;
  uint8_t colorMask = gl::kMaskAll;
  gl::CullMode cull = gl::CullMode::Off;
};

// A parsed shader file; the format is described in assets/shaders/README.md.
struct ShaderSource {
  std::vector<std::string> keywords;
  std::vector<std::string> extensions;  // "#extension" lines, hoisted above the preamble
  std::vector<std::pair<std::string, std::vector<float>>> defaults;
  std::vector<std::string> uniforms;  // every uniform the code declares
  std::vector<ShaderPassSource> passes;
};

// Nothing, with the line and the reason in `error`, for a malformed file.
std::optional<ShaderSource> ParseShaderSource(std::string_view text, std::string& error);

// The complete GLSL ES 3.00 text of one stage with the given keywords defined.
std::string BuildStageSource(const ShaderSource& shader, const ShaderPassSource& pass, bool vertexStage,
                             std::span<const std::string* const> keywords);

}  // namespace vesk::detail
