#pragma once

#include <memory>

namespace vesk {

// Base of graphics objects that others refer to without owning them (materials name
// textures, command lists name targets and meshes, cameras name their target). A
// reference learns when its object has been destroyed instead of dangling.
class Tracked {
 public:
  Tracked() : token_(std::make_shared<char>(0)) {}
  // A copy is a new object: references to the original do not follow it.
  Tracked(const Tracked&) : Tracked() {}
  Tracked& operator=(const Tracked&) { return *this; }

  const std::shared_ptr<char>& lifeToken() const { return token_; }

 protected:
  ~Tracked() = default;

 private:
  std::shared_ptr<char> token_;
};

// A non-owning reference to a Tracked object. Three states: empty (never set), alive,
// and stale (set, but the object has been destroyed since).
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* object) : ptr_(object) {  // NOLINT: implicit from a pointer on purpose
    if (object != nullptr) token_ = object->lifeToken();
  }

  T* get() const { return ptr_ != nullptr && !token_.expired() ? ptr_ : nullptr; }
  bool empty() const { return ptr_ == nullptr; }
  bool stale() const { return ptr_ != nullptr && token_.expired(); }
  // Compares identity, alive or not.
  bool refersTo(const T* object) const { return ptr_ == object && ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace vesk
