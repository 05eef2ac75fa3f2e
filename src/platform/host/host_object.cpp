/*
 * Stores a host answer as named, typed fields in a sorted map and reads them back with strict type
 * checks. The setters wrap their value in the Field variant and return the object for chaining,
 * while the readers share Get, which separates an absent field from one of the wrong type.
 * Equality walks two such maps side by side.
 */
#include "platform/host/host_object.h"

#include "platform/host/host_call_error.h"

namespace vesk {

HostObject& HostObject::SetInt(std::string name, int32_t value) {
  fields_.insert_or_assign(std::move(name), Field(value));
  return *this;
}

HostObject& HostObject::SetFloat(std::string name, float value) {
  fields_.insert_or_assign(std::move(name), Field(value));
  return *this;
}

HostObject& HostObject::SetBool(std::string name, bool value) {
  fields_.insert_or_assign(std::move(name), Field(value));
  return *this;
}

HostObject& HostObject::SetText(std::string name, std::string value) {
  fields_.insert_or_assign(std::move(name), Field(std::move(value)));
  return *this;
}

HostObject& HostObject::SetFloatArray(std::string name, std::vector<float> values) {
  fields_.insert_or_assign(std::move(name), Field(std::move(values)));
  return *this;
}

HostObject& HostObject::SetObject(std::string name, HostObject value) {
  // The nested object is moved into a new shared, const allocation, so the stored pointer is not
  // null and copies of the parent point to the same child.
  fields_.insert_or_assign(std::move(name),
                           Field(std::make_shared<const HostObject>(std::move(value))));
  return *this;
}

// Null means absent, and a type mismatch raises. There is no conversion between types: after
// SetFloat("x", 1.0f), Int("x") raises with the text 'host object field "x" is not an integer'.
template <class T>
const T* HostObject::Get(std::string_view name, const char* expected) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return nullptr;
  if (const T* value = std::get_if<T>(&it->second)) return value;
  throw HostCallError("host object field \"" + std::string(name) + "\" is not " + expected);
}

std::optional<int32_t> HostObject::Int(std::string_view name) const {
  const int32_t* v = Get<int32_t>(name, "an integer");
  return v ? std::optional<int32_t>(*v) : std::nullopt;
}

std::optional<float> HostObject::Float(std::string_view name) const {
  const float* v = Get<float>(name, "a float");
  return v ? std::optional<float>(*v) : std::nullopt;
}

std::optional<bool> HostObject::Bool(std::string_view name) const {
  const bool* v = Get<bool>(name, "a boolean");
  return v ? std::optional<bool>(*v) : std::nullopt;
}

const std::string* HostObject::Text(std::string_view name) const {
  return Get<std::string>(name, "a text");
}

const std::vector<float>* HostObject::FloatArray(std::string_view name) const {
  return Get<std::vector<float>>(name, "a float array");
}

const HostObject* HostObject::Object(std::string_view name) const {
  const auto* v = Get<std::shared_ptr<const HostObject>>(name, "an object");
  return v ? v->get() : nullptr;
}

bool HostObject::operator==(const HostObject& other) const {
  if (fields_.size() != other.fields_.size()) return false;
  // Both maps are sorted by name and equal in size, so equal objects have the same name and type
  // at each step.
  for (auto a = fields_.begin(), b = other.fields_.begin(); a != fields_.end(); ++a, ++b) {
    if (a->first != b->first || a->second.index() != b->second.index()) return false;
    // Comparing the variants directly would compare the shared pointers' addresses, so nested
    // objects are followed and compared by content, recursively.
    const auto* nestedA = std::get_if<std::shared_ptr<const HostObject>>(&a->second);
    if (nestedA) {
      const auto& nestedB = std::get<std::shared_ptr<const HostObject>>(b->second);
      if (!(**nestedA == *nestedB)) return false;
    } else if (a->second != b->second) {
      // Floats compare by value, so a field holding NaN makes an object unequal even to itself.
      return false;
    }
  }
  return true;
}

}  // namespace vesk
