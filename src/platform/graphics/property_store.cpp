/*
 * Reads typed values from the store's own sheet first and then from the fallback sheet, while
 * writes go to the own sheet only. Each getter looks the id up once and then tests which type is
 * stored, converting in a few cases and otherwise returning a default. Texture offset and scale
 * share one 4-vector under a derived id, so changing one half means reading the other first.
 */
#include "platform/graphics/property_store.h"

#include "platform/graphics/shader.h"

namespace vesk {
namespace {

// For a texture named "_MainTex" this is the id of "_MainTex_ST". The name is built and looked up
// on each call.
int STId(int textureId) { return Shader::PropertyToID(Shader::PropertyName(textureId) + "_ST"); }

}  // namespace

int PropertyStore::Id(std::string_view name) { return Shader::PropertyToID(name); }

const PropertyValue* PropertyStore::Lookup(int id) const {
  // An own value wins whatever its type: if it does not suit the getter, the getter returns its
  // default and the fallback is not asked.
  if (const PropertyValue* v = sheet_.Find(id)) return v;
  return fallback_ ? fallback_->Find(id) : nullptr;
}

float PropertyStore::GetFloat(int id) const {
  const PropertyValue* v = Lookup(id);
  if (!v) return 0;
  if (auto* f = std::get_if<float>(v)) return *f;
  if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  if (auto* q = std::get_if<Vector4>(v)) return q->x;
  return 0;
}

int PropertyStore::GetInt(int id) const {
  const PropertyValue* v = Lookup(id);
  if (!v) return 0;
  if (auto* i = std::get_if<int>(v)) return *i;
  // The cast drops the fraction, so 2.9 reads as 2 and -2.9 as -2.
  if (auto* f = std::get_if<float>(v)) return static_cast<int>(*f);
  return 0;
}

Vector4 PropertyStore::GetVector(int id) const {
  const PropertyValue* v = Lookup(id);
  if (!v) return {};
  if (auto* q = std::get_if<Vector4>(v)) return *q;
  // A float fills x only. A stored int is not converted here, unlike in GetFloat.
  if (auto* f = std::get_if<float>(v)) return {*f, 0, 0, 0};
  return {};
}

Color PropertyStore::GetColor(int id) const {
  const Vector4 v = GetVector(id);
  return {v.x, v.y, v.z, v.w};
}

Matrix4x4 PropertyStore::GetMatrix(int id) const {
  const PropertyValue* v = Lookup(id);
  auto* m = v ? std::get_if<Matrix4x4>(v) : nullptr;
  return m ? *m : Matrix4x4::identity();
}

Texture* PropertyStore::GetTexture(int id) const {
  const PropertyValue* v = Lookup(id);
  auto* t = v ? std::get_if<WeakRef<Texture>>(v) : nullptr;
  return t ? t->get() : nullptr;
}

std::vector<float> PropertyStore::GetFloatArray(int id) const {
  const PropertyValue* v = Lookup(id);
  auto* a = v ? std::get_if<std::vector<float>>(v) : nullptr;
  return a ? *a : std::vector<float>{};
}

std::vector<Vector4> PropertyStore::GetVectorArray(int id) const {
  const PropertyValue* v = Lookup(id);
  auto* a = v ? std::get_if<std::vector<Vector4>>(v) : nullptr;
  return a ? *a : std::vector<Vector4>{};
}

Vector4 PropertyStore::TextureST(int id) const {
  const PropertyValue* v = Lookup(STId(id));
  auto* q = v ? std::get_if<Vector4>(v) : nullptr;
  // Scale 1 and offset 0 leave texture coordinates unchanged when nothing is set.
  return q ? *q : Vector4{1, 1, 0, 0};
}

void PropertyStore::SetTextureST(int id, Vector4 st) { sheet_.Set(STId(id), st); }

void PropertyStore::SetTextureOffset(int id, Vector2 offset) {
  // The current value may come from the fallback, and its scale is then copied into the own sheet.
  // With a fallback of (2, 2, 0, 0), offset (0.5, 0) stores (2, 2, 0.5, 0), and later changes to
  // the fallback no longer show.
  Vector4 st = TextureST(id);
  SetTextureST(id, {st.x, st.y, offset.x, offset.y});
}

void PropertyStore::SetTextureScale(int id, Vector2 scale) {
  Vector4 st = TextureST(id);
  SetTextureST(id, {scale.x, scale.y, st.z, st.w});
}

Vector2 PropertyStore::GetTextureOffset(int id) const {
  const Vector4 st = TextureST(id);
  return {st.z, st.w};
}

Vector2 PropertyStore::GetTextureScale(int id) const {
  const Vector4 st = TextureST(id);
  return {st.x, st.y};
}

}  // namespace vesk
