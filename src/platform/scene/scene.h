#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/scene_object.h"

namespace vesk {

// The set of root objects one engine instance runs.
class Scene {
 public:
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

  // The first active object with this tag, searching roots depth first; null if none.
  SceneObject* FindWithTag(const std::string& tag) const;
  // The first object with this name (active or not), searching roots depth first.
  SceneObject* Find(const std::string& name) const;

  // Start for every enabled component of every active object that has not started yet;
  // what a freshly loaded scene does before its first frame.
  void Start();
  // Start where due, then Update, for every enabled component of every active object.
  void Update();

 private:
  friend class SceneObject;
  friend class Component;

  // Components by a serial that is never reused, so an update pass can tell whether a
  // component it listed was destroyed by an earlier one in the same pass.
  uint64_t Register(Component& component);
  // The serials of the live components of active objects, depth first.
  std::vector<uint64_t> ActiveComponents() const;
  void Unregister(uint64_t serial) { live_.erase(serial); }

  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::unordered_map<uint64_t, Component*> live_;
  uint64_t nextSerial_ = 1;
};

}  // namespace vesk
