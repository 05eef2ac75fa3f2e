#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk {

// An object the host returned, read field by field by name. Reading an absent field
// gives nothing (not zero), so callers can tell the two apart; reading a field that holds
// another type raises HostCallError, since the host broke the contract of its answer.
class HostObject {
 public:
  // Nested objects are shared and immutable once set, which keeps copies cheap.
  using Field = std::variant<int32_t, float, bool, std::string, std::vector<float>,
                             std::shared_ptr<const HostObject>>;

  // Setters replace a field of the same name.
  HostObject& SetInt(std::string name, int32_t value);
  HostObject& SetFloat(std::string name, float value);
  HostObject& SetBool(std::string name, bool value);
  HostObject& SetText(std::string name, std::string value);
  HostObject& SetFloatArray(std::string name, std::vector<float> values);
  HostObject& SetObject(std::string name, HostObject value);

  bool Has(std::string_view name) const { return fields_.find(name) != fields_.end(); }
  std::optional<int32_t> Int(std::string_view name) const;
  std::optional<float> Float(std::string_view name) const;
  std::optional<bool> Bool(std::string_view name) const;
  // Null when absent; the pointers stay valid while this object lives and is unchanged.
  const std::string* Text(std::string_view name) const;
  const std::vector<float>* FloatArray(std::string_view name) const;
  const HostObject* Object(std::string_view name) const;

  const std::map<std::string, Field, std::less<>>& fields() const { return fields_; }

  // Deep comparison: nested objects compare by content.
  bool operator==(const HostObject& other) const;

 private:
  template <class T>
  const T* Get(std::string_view name, const char* expected) const;

  std::map<std::string, Field, std::less<>> fields_;
};

}  // namespace vesk
