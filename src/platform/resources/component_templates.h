#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vesk {

class Scene;
class SceneObject;

// Component templates by resource path ("VeskEditEngine/IDPhoto/Edit_IDPhoto"): each is a
// factory that builds a fresh scene-object subtree and returns its root. Feature modules
// register theirs at startup; tests register their own. Instances carry a mark, so the
// registry can tell whether one is still alive before destroying it. Main thread only,
// except Register / Unregister, which may run from static initialisers.
class ComponentTemplates {
 public:
  // Builds the subtree with its root under `parent`, or as a root of `scene` when
  // `parent` is null, and returns the root (null when it cannot be built).
  using Factory = std::function<SceneObject*(Scene& scene, SceneObject* parent)>;

  // Replaces an earlier factory of the same path (with a warning). An unsafe path (empty,
  // absolute, "." or ".." parts) or an empty factory is refused with an error line.
  static bool Register(std::string path, Factory factory);
  static bool Unregister(std::string_view path);
  static bool Contains(std::string_view path);

  // A new instance; null, with one log line, for an unknown path or a failed factory.
  static SceneObject* Instantiate(std::string_view path, Scene& scene);
  static SceneObject* Instantiate(std::string_view path, SceneObject& parent);

  // Whether `instance` is the root of an instance made above that has not been destroyed.
  static bool IsLiveInstance(const SceneObject* instance);
  // Detaches the instance from its parent and destroys it with its subtree. An instance
  // that is gone already (its scene was torn down first) is left alone: false, logged.
  static bool DestroyInstance(SceneObject* instance);
};

}  // namespace vesk
