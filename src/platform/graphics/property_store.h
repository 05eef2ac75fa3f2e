/*
 * Gives typed access to shader values over a PropertySheet, by id or by name. The name overloads
 * turn the name into an id and forward to the id overloads, so both reach the same entry. Setters
 * write into sheet_ and replace whatever type the id held before. Getters also consult fallback_,
 * which a derived class points at another sheet, but HasValue and properties() see sheet_ alone.
 */
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/graphics/property_sheet.h"
#include "platform/math/color.h"

namespace vesk {

// The named-value interface shared by Material and MaterialPropertyBlock. Every setter
// and getter takes a property name or its id (Shader::PropertyToID). Colours travel as
// 4-vectors; 2- and 3-vectors are padded with zeros. A texture's offset and scale live in
// "<name>_ST" (xy scale, zw offset), which shaders read under that name.
class PropertyStore {
 public:
  // The argument's type picks the variant alternative, so a value set as float is stored as float
  // and one set through SetInt as int; the getters depend on that.
  void SetFloat(int id, float value) { sheet_.Set(id, value); }
  void SetInt(int id, int value) { sheet_.Set(id, value); }
  void SetVector(int id, Vector4 value) { sheet_.Set(id, value); }
  void SetVector(int id, Vector3 v) { SetVector(id, Vector4{v.x, v.y, v.z, 0}); }
  void SetVector(int id, Vector2 v) { SetVector(id, Vector4{v.x, v.y, 0, 0}); }
  // Stored as a plain Vector4, so GetVector reads the same four numbers back.
  void SetColor(int id, const Color& c) { SetVector(id, Vector4{c.r, c.g, c.b, c.a}); }
  void SetMatrix(int id, const Matrix4x4& m) { sheet_.Set(id, m); }
  // Holds the texture weakly and does not keep it alive. Setting null still leaves an entry, which
  // hides the fallback's texture; it does not unset the id.
  void SetTexture(int id, Texture* texture) { sheet_.Set(id, WeakRef<Texture>(texture)); }
  // Copies the values, so the caller's buffer may go away afterwards. An empty span stores an
  // empty array, which still counts as set.
  void SetFloatArray(int id, std::span<const float> values) {
    sheet_.Set(id, std::vector<float>(values.begin(), values.end()));
  }
  void SetVectorArray(int id, std::span<const Vector4> values) {
    sheet_.Set(id, std::vector<Vector4>(values.begin(), values.end()));
  }
  void SetTextureOffset(int id, Vector2 offset);
  void SetTextureScale(int id, Vector2 scale);

  float GetFloat(int id) const;
  int GetInt(int id) const;
  Vector4 GetVector(int id) const;
  Color GetColor(int id) const;
  Matrix4x4 GetMatrix(int id) const;
  // Null when unset or destroyed.
  Texture* GetTexture(int id) const;
  // Returns a copy of the whole array, empty when the id is unset or holds another type.
  std::vector<float> GetFloatArray(int id) const;
  std::vector<Vector4> GetVectorArray(int id) const;
  Vector2 GetTextureOffset(int id) const;
  Vector2 GetTextureScale(int id) const;

  // Each name overload resolves the name again on every call; code that runs often can keep the id
  // and use the overloads above.
  void SetFloat(std::string_view name, float value) { SetFloat(Id(name), value); }
  void SetInt(std::string_view name, int value) { SetInt(Id(name), value); }
  void SetInteger(std::string_view name, int value) { SetInt(Id(name), value); }
  // One template serves Vector2, Vector3 and Vector4: the type of value selects the id overload,
  // which does the padding.
  template <class V>
  void SetVector(std::string_view name, V value) { SetVector(Id(name), value); }
  void SetColor(std::string_view name, const Color& c) { SetColor(Id(name), c); }
  void SetMatrix(std::string_view name, const Matrix4x4& m) { SetMatrix(Id(name), m); }
  void SetTexture(std::string_view name, Texture* texture) { SetTexture(Id(name), texture); }
  void SetFloatArray(std::string_view name, std::span<const float> v) { SetFloatArray(Id(name), v); }
  void SetVectorArray(std::string_view name, std::span<const Vector4> v) { SetVectorArray(Id(name), v); }
  void SetTextureOffset(std::string_view name, Vector2 v) { SetTextureOffset(Id(name), v); }
  void SetTextureScale(std::string_view name, Vector2 v) { SetTextureScale(Id(name), v); }
  float GetFloat(std::string_view name) const { return GetFloat(Id(name)); }
  int GetInt(std::string_view name) const { return GetInt(Id(name)); }
  int GetInteger(std::string_view name) const { return GetInt(Id(name)); }
  Vector4 GetVector(std::string_view name) const { return GetVector(Id(name)); }
  Color GetColor(std::string_view name) const { return GetColor(Id(name)); }
  Matrix4x4 GetMatrix(std::string_view name) const { return GetMatrix(Id(name)); }
  Texture* GetTexture(std::string_view name) const { return GetTexture(Id(name)); }
  std::vector<float> GetFloatArray(std::string_view name) const { return GetFloatArray(Id(name)); }
  std::vector<Vector4> GetVectorArray(std::string_view name) const { return GetVectorArray(Id(name)); }
  Vector2 GetTextureOffset(std::string_view name) const { return GetTextureOffset(Id(name)); }
  Vector2 GetTextureScale(std::string_view name) const { return GetTextureScale(Id(name)); }

  // Whether a value was set here (materials also ask their shader, see Material).
  bool HasValue(int id) const { return sheet_.Has(id); }
  const PropertySheet& properties() const { return sheet_; }

 protected:
  // Protected, and the destructor is not virtual, so a store exists only as the base of another
  // class and cannot be deleted through a PropertyStore pointer from outside.
  PropertyStore() = default;
  ~PropertyStore() = default;
  static int Id(std::string_view name);
  // Where getters look for values not set here.
  const PropertySheet* fallback_ = nullptr;
  // Values set on this object. Unlike fallback_, which is a plain pointer whose sheet must outlive
  // its use here, this one is owned.
  PropertySheet sheet_;

 private:
  const PropertyValue* Lookup(int id) const;
  Vector4 TextureST(int id) const;
  void SetTextureST(int id, Vector4 st);
};

}  // namespace vesk
