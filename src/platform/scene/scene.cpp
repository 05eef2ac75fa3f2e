/*
 * Owns the root objects, searches them depth first and drives their components. Start and Update
 * each take a list of serials up front and look every serial up again in live_ just before
 * calling, so callbacks may destroy components during the pass.
 */
#include "platform/scene/scene.h"

namespace vesk {
namespace {

template <class Pred>
SceneObject* FindDepthFirst(const std::vector<std::unique_ptr<SceneObject>>& objects, Pred pred) {
  for (const auto& o : objects) {
    if (pred(*o)) return o.get();
    if (SceneObject* found = FindDepthFirst(o->children(), pred)) return found;
  }
  return nullptr;
}

}  // namespace

Scene::~Scene() {
  while (!roots_.empty()) roots_.pop_back();
}

SceneObject* Scene::FindWithTag(const std::string& tag) const {
  return FindDepthFirst(roots_, [&](const SceneObject& o) {
    return o.tag() == tag && o.activeInHierarchy();
  });
}

SceneObject* Scene::Find(const std::string& name) const {
  return FindDepthFirst(roots_, [&](const SceneObject& o) { return o.name() == name; });
}

uint64_t Scene::Register(Component& component) {
  const uint64_t serial = nextSerial_++;
  live_.emplace(serial, &component);
  return serial;
}

std::vector<uint64_t> Scene::ActiveComponents() const {
  std::vector<uint64_t> order;
  order.reserve(live_.size());
  auto collect = [&order](auto& self, const SceneObject& object) -> void {
    // Checking activeSelf is enough, because stopping here also skips the whole subtree. Disabled
    // components are still listed; RunStart and RunUpdate turn them away.
    if (!object.activeSelf()) return;
    for (const auto& c : object.components()) order.push_back(c->serial_);
    for (const auto& child : object.children()) self(self, *child);
  };
  for (const auto& root : roots_) collect(collect, *root);
  return order;
}

void Scene::Start() {
  for (uint64_t serial : ActiveComponents()) {
    auto it = live_.find(serial);
    if (it != live_.end()) it->second->RunStart();
  }
}

void Scene::Update() {
  // A component created during the pass is not in this list and gets its first update in the next
  // one at the earliest.
  for (uint64_t serial : ActiveComponents()) {
    auto it = live_.find(serial);
    if (it != live_.end()) it->second->RunUpdate();
  }
}

}  // namespace vesk
