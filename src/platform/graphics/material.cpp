/*
 * Holds a shader with the values and keywords to draw it with. Keywords are stored by name and
 * translated into a bit mask for the current shader whenever the list or the shader changes, so a
 * draw can read the mask directly. The fallback pointer refers to defaults inside the shader,
 * which the shared pointer keeps alive; both must change together.
 */
#include "platform/graphics/material.h"

#include <algorithm>

#include "platform/graphics/live_objects.h"

namespace vesk {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  detail::CountLive(detail::LiveKind::Material, 1);
  fallback_ = shader_ ? &shader_->defaults() : nullptr;
  if (shader_) name = shader_->name();
}

Material::Material(const Material& other)
    : PropertyStore(other), Tracked(other), name(other.name), shader_(other.shader_), keywords_(other.keywords_),
      keywordMask_(other.keywordMask_) {
  detail::CountLive(detail::LiveKind::Material, 1);
  fallback_ = shader_ ? &shader_->defaults() : nullptr;
}

Material::~Material() { detail::CountLive(detail::LiveKind::Material, -1); }

int Material::MainTexId() {
  static const int id = Shader::PropertyToID("_MainTex");
  return id;
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  fallback_ = shader_ ? &shader_->defaults() : nullptr;
  UpdateKeywordMask();
}

bool Material::HasProperty(int id) const { return shader_ && shader_->HasProperty(id); }

void Material::EnableKeyword(std::string_view keyword) {
  // Keeps the list free of duplicates, so a single DisableKeyword is enough to switch a keyword
  // off.
  if (IsKeywordEnabled(keyword)) return;
  keywords_.emplace_back(keyword);
  UpdateKeywordMask();
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  UpdateKeywordMask();
}

void Material::SetKeyword(std::string_view keyword, bool enabled) {
  if (enabled) EnableKeyword(keyword);
  else DisableKeyword(keyword);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// The fallback is not copied: values that `other` leaves unset come from this material's own
// shader.
void Material::CopyPropertiesFromMaterial(const Material& other) { sheet_ = other.sheet_; }

void Material::UpdateKeywordMask() {
  keywordMask_ = 0;
  if (!shader_) return;
  for (const auto& k : keywords_) {
    const int bit = shader_->KeywordIndex(k);
    // Index 3 sets the bit worth 8. A keyword this shader lacks adds no bit but stays listed, so
    // it takes effect again if a later shader knows it.
    if (bit >= 0) keywordMask_ |= uint64_t{1} << bit;
  }
}

}  // namespace vesk
