/*
 * Fixes the set of shader names as compile-time constants and tests a name against it by exact
 * comparison.
 */
#pragma once

#include <array>
#include <string_view>

namespace VeskEditEngine::IDPhoto {

// The engine's own makeup shaders: the only ones a package material may name.
inline constexpr std::string_view kMakeupBaseShader = "VeskEditEngine/Makeup/Shader/Base";
inline constexpr std::string_view kMakeupComplexionShader = "VeskEditEngine/Makeup/Shader/Complexion";
// The size is written out: an eleventh name needs the 10 raised too, or the array does not
// compile.
inline constexpr std::array<std::string_view, 10> kMakeupShaders = {
    kMakeupBaseShader,
    kMakeupComplexionShader,
    "VeskEditEngine/Makeup/Shader/Lip",
    "VeskEditEngine/Makeup/Shader/Eyebrow",
    "VeskEditEngine/Makeup/Shader/EyeShadow",
    "VeskEditEngine/Makeup/Shader/Eyeline",
    "VeskEditEngine/Makeup/Shader/Eyelash",
    "VeskEditEngine/Makeup/Shader/EyeBall",
    "VeskEditEngine/Makeup/Shader/Blusher",
    "VeskEditEngine/Makeup/Shader/TArea",
};

// Case and the full path both count, so "Lip" alone gives false.
inline bool IsMakeupShader(std::string_view name) {
  for (std::string_view s : kMakeupShaders) {
    if (s == name) return true;
  }
  return false;
}

}  // namespace VeskEditEngine::IDPhoto
