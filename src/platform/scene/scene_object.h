#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/scene/component.h"

namespace vesk {

class Scene;

// A node of the scene tree: a name, a tag, an active flag, a local transform, children
// and components. Parents own their children; the scene owns the roots.
class SceneObject {
 public:
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // A new root object of `scene`.
  static SceneObject& Create(Scene& scene, std::string name);
  // A new child of `parent`.
  static SceneObject& Create(SceneObject& parent, std::string name);
  // Detaches `object` from its parent (or the scene) and destroys it with its subtree.
  static void Destroy(SceneObject& object);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Vector3 localPosition{};
  Quaternion localRotation{};
  Vector3 localScale{1, 1, 1};
  Matrix4x4 localMatrix() const { return Matrix4x4::TRS(localPosition, localRotation, localScale); }
  Matrix4x4 localToWorldMatrix() const;
  Vector3 position() const { return localToWorldMatrix().MultiplyPoint({}); }

  SceneObject* parent() const { return parent_; }
  Scene& scene() const { return *scene_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  // Moves this object under `parent`, or to the scene's roots when null.
  void SetParent(SceneObject* parent);
  // The first direct child with this name, or null.
  SceneObject* FindChild(const std::string& name) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  // The first component that is a T (T may be an interface), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  // Searches this object, then its subtree depth first.
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void RemoveComponent(Component& component);

 private:
  friend class Scene;
  SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

  void Attach(std::unique_ptr<Component> component);
  // Re-evaluates OnEnable / OnDisable of this subtree after an activity change.
  void RefreshActivity();
  std::unique_ptr<SceneObject> Detach();

  Scene* scene_;
  SceneObject* parent_ = nullptr;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vesk
