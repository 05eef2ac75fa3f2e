#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/property_store.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/tracked.h"

namespace vesk {

// A shader with values and keywords. Values not set fall back to the shader's
// "#property" defaults, then to zero (and black for textures).
class Material final : public PropertyStore, public Tracked {
 public:
  // A null shader gives a material that draws nothing.
  explicit Material(std::shared_ptr<Shader> shader);
  // Same shader, values and keywords; a new object for references.
  Material(const Material& other);
  Material& operator=(const Material&) = delete;
  ~Material();

  std::string name;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Keeps values and keywords.
  void SetShader(std::shared_ptr<Shader> shader);
  int passCount() const { return shader_ ? shader_->passCount() : 0; }

  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(Id(name)); }

  Texture* mainTexture() const { return GetTexture(MainTexId()); }
  void SetMainTexture(Texture* texture) { SetTexture(MainTexId(), texture); }
  Vector2 mainTextureOffset() const { return GetTextureOffset(MainTexId()); }
  void SetMainTextureOffset(Vector2 v) { SetTextureOffset(MainTexId(), v); }
  Vector2 mainTextureScale() const { return GetTextureScale(MainTexId()); }
  void SetMainTextureScale(Vector2 v) { SetTextureScale(MainTexId(), v); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  void SetKeyword(std::string_view keyword, bool enabled);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }

  // Replaces every value with those of `other` (keywords stay).
  void CopyPropertiesFromMaterial(const Material& other);

  // Internal: the enabled keywords as bits of the shader's keyword list.
  uint64_t keywordMask() const { return keywordMask_; }
  static int MainTexId();

 private:
  void UpdateKeywordMask();

  std::shared_ptr<Shader> shader_;
  std::vector<std::string> keywords_;
  uint64_t keywordMask_ = 0;
};

}  // namespace vesk
