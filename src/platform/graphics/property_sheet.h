#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "platform/graphics/texture.h"
#include "platform/graphics/tracked.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace vesk {

using PropertyValue = std::variant<float, int, Vector4, Matrix4x4, WeakRef<Texture>, std::vector<float>,
                                   std::vector<Vector4>>;

// Named shader values by property id, kept sorted for quick lookup. Material, property
// block and shader defaults each hold one.
class PropertySheet {
 public:
  void Set(int id, PropertyValue value);
  const PropertyValue* Find(int id) const;
  template <class T>
  const T* FindAs(int id) const {
    const PropertyValue* v = Find(id);
    return v ? std::get_if<T>(v) : nullptr;
  }
  bool Has(int id) const { return Find(id) != nullptr; }
  void Remove(int id);
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<int, PropertyValue>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<int, PropertyValue>> entries_;
};

}  // namespace vesk
