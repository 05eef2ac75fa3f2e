#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/state.h"

namespace vesk::detail {

// One pass of a shader file: its stages' code (with #line markers that keep the driver's
// line numbers those of the file, and of each included file by its number in
// ShaderSource::files) and its render state.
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
  // The files the code came from: 0 is the shader's own, then each included file in the
  // order first met. Their numbers are the source-string numbers of the #line markers.
  std::vector<std::string> files;
};

// The text of the helper file an `#include "path"` names; nothing when there is none.
using IncludeReader = std::function<std::optional<std::string>(std::string_view path)>;

// Nothing, with the file, the line and the reason in `error`, for a malformed file or a
// missing, cyclic or too deeply nested include. Without a reader, #include is refused.
std::optional<ShaderSource> ParseShaderSource(std::string_view text, std::string& error,
                                              const IncludeReader& readInclude = {});

// A driver's compile log with the source-string numbers of included files replaced by
// their names ("3:14(2): error" becomes "VeskEditEngine/Common/X.glsl:14(2): error").
std::string NameIncludedFiles(std::string_view log, const ShaderSource& shader);

// The complete GLSL ES 3.00 text of one stage with the given keywords defined.
std::string BuildStageSource(const ShaderSource& shader, const ShaderPassSource& pass, bool vertexStage,
                             std::span<const std::string* const> keywords);

}  // namespace vesk::detail
