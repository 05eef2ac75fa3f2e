#pragma once

#include <cstdint>

namespace vesk {

class SceneObject;

// Behaviour attached to a scene object. The scene calls Start once before the first
// Update, and Update once a frame while the component is enabled and its object is
// active in the hierarchy. OnEnable / OnDisable follow that same condition.
class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& sceneObject() const { return *owner_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

 protected:
  Component() = default;

  virtual void Start() {}
  virtual void Update() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}

 private:
  friend class SceneObject;
  friend class Scene;

  // Brings OnEnable / OnDisable in line with the current activity.
  void RefreshActivity();
  // Start once, when due; false when the component is not active and enabled.
  bool RunStart();
  void RunUpdate();

  SceneObject* owner_ = nullptr;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool live_ = false;     // OnEnable delivered and not yet matched by OnDisable
  bool started_ = false;
};

}  // namespace vesk
