/*
 * Keeps a process-wide table from paths to factories and builds scene objects from it. Instantiate
 * looks up the factory, runs it and attaches an InstanceMark to the root; the mark enters the
 * root's address in the set of live instances and removes it again when destroyed. IsLiveInstance
 * and DestroyInstance rely on that set. One mutex guards both the table and the set.
 */
#include "platform/resources/component_templates.h"

#include <exception>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "platform/io/path.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vesk {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets the lookups take a string_view without building a std::string.
  std::map<std::string, ComponentTemplates::Factory, std::less<>> factories;
  std::unordered_set<const SceneObject*> liveInstances;
};

// Function-local, so registrations from static initialisers of other files find it built.
Registry& registry() {
  static Registry instance;
  return instance;
}

// Attached last to an instance's root: the first of its components to go when the root is
// destroyed, by whoever destroys it, so the registry stops treating the root as alive.
class InstanceMark final : public Component {
 public:
  explicit InstanceMark(const SceneObject* root) : root_(root) {
    std::lock_guard lock(registry().mutex);
    registry().liveInstances.insert(root_);
  }
  ~InstanceMark() override {
    std::lock_guard lock(registry().mutex);
    registry().liveInstances.erase(root_);
  }

 private:
  const SceneObject* root_;
};

SceneObject* Build(std::string_view path, Scene& scene, SceneObject* parent) {
  ComponentTemplates::Factory factory;
  {
    // The factory is copied out so that it runs unlocked. It may then instantiate other templates
    // itself, and the InstanceMark constructor can lock this non-recursive mutex. A replacement or
    // removal made meanwhile does not affect the copy.
    std::lock_guard lock(registry().mutex);
    auto it = registry().factories.find(path);
    if (it != registry().factories.end()) factory = it->second;
  }
  if (!factory) {
    log::error("Component template \"" + std::string(path) + "\" does not exist");
    return nullptr;
  }
  SceneObject* root = nullptr;
  try {
    root = factory(scene, parent);
  } catch (const std::exception& e) {
    log::error("Component template \"" + std::string(path) + "\" failed to build: " + e.what());
    return nullptr;
  }
  if (root == nullptr) {
    log::error("Component template \"" + std::string(path) + "\" built nothing");
    return nullptr;
  }
  // Reached only with a non-null root, so failed builds do not enter the live set.
  root->AddComponent<InstanceMark>(root);
  return root;
}

}  // namespace

bool ComponentTemplates::Register(std::string path, Factory factory) {
  if (!Path::IsSafeRelative(path) || !factory) {
    log::error("Component template \"" + path + "\" refused: " +
               (factory ? "the path is not a safe relative path" : "no factory"));
    return false;
  }
  std::lock_guard lock(registry().mutex);
  auto [it, inserted] = registry().factories.insert_or_assign(std::move(path), std::move(factory));
  // `path` has been moved from by now, so the name is taken from the stored key.
  if (!inserted) log::warning("Component template \"" + it->first + "\" registered again; replaced");
  return true;
}

bool ComponentTemplates::Unregister(std::string_view path) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().factories.find(path);
  if (it == registry().factories.end()) return false;
  // Only the factory goes; instances built from it stay alive and in the live set.
  registry().factories.erase(it);
  return true;
}

bool ComponentTemplates::Contains(std::string_view path) {
  std::lock_guard lock(registry().mutex);
  return registry().factories.find(path) != registry().factories.end();
}

SceneObject* ComponentTemplates::Instantiate(std::string_view path, Scene& scene) {
  return Build(path, scene, nullptr);
}

SceneObject* ComponentTemplates::Instantiate(std::string_view path, SceneObject& parent) {
  return Build(path, parent.scene(), &parent);
}

bool ComponentTemplates::IsLiveInstance(const SceneObject* instance) {
  if (instance == nullptr) return false;
  // The pointer is compared by address and not dereferenced, so it may belong to an object that
  // has been destroyed.
  std::lock_guard lock(registry().mutex);
  return registry().liveInstances.count(instance) > 0;
}

bool ComponentTemplates::DestroyInstance(SceneObject* instance) {
  if (!IsLiveInstance(instance)) {
    log::warning("Component template instance is gone already; nothing to destroy");
    return false;
  }
  // IsLiveInstance has released the mutex by this point, which matters because the InstanceMark
  // destructor locks it. The mark also takes the root out of the live set, so nothing is erased
  // here.
  SceneObject::Destroy(*instance);
  return true;
}

}  // namespace vesk
