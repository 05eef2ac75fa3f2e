#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/property_sheet.h"

namespace vesk {

namespace detail {
struct ShaderSource;
struct ShaderPassSource;
class ShaderVariant;
}  // namespace detail

// A shader file: one or more passes, each with vertex and fragment stages and render
// state, and the keywords it reacts to. Each keyword combination a material uses becomes
// a program variant, compiled on first use and kept. Format: assets/shaders/README.md.
class Shader final {
 public:
  // By resource name: "shaders/" + name + ".glsl" in the built-in resources. Loaded once
  // and shared; null, with one log line, when missing or malformed.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // From text, not cached (tests, generated shaders). Null when malformed.
  static std::shared_ptr<Shader> FromSource(std::string name, std::string_view text);
  // Drops the shared shaders; those still used by materials live on with them.
  static void ClearCache();

  // Stable small integers for property names, for fast lookups.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  const std::string& name() const { return name_; }
  int passCount() const;
  // The index of the pass with this name, or -1.
  int FindPass(std::string_view passName) const;
  const std::vector<std::string>& keywords() const;
  // Bit of a keyword in variant masks, or -1 for a keyword this shader does not use.
  int KeywordIndex(std::string_view keyword) const;
  // Whether the shader's code declares a uniform of that name.
  bool HasProperty(int id) const;
  // Values from "#property" lines.
  const PropertySheet& defaults() const { return defaults_; }

  // Internal: the compiled program of a pass for a keyword mask; null when it does not
  // compile (logged once per variant, with the driver's message).
  const detail::ShaderVariant* Variant(int pass, uint64_t keywordMask);
  const detail::ShaderPassSource& pass(int index) const;
  const detail::ShaderSource& source() const { return *source_; }

 private:
  Shader(std::string name, std::unique_ptr<detail::ShaderSource> source);

  std::string name_;
  std::unique_ptr<detail::ShaderSource> source_;
  std::vector<int> propertyIds_;  // sorted ids of declared uniforms
  PropertySheet defaults_;
  std::map<std::pair<int, uint64_t>, std::unique_ptr<detail::ShaderVariant>> variants_;
};

}  // namespace vesk
