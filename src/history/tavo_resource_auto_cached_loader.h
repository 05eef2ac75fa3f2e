#pragma once

#include <memory>
#include <string>

#include "history/auto_cached_loader.h"

namespace vesk {
class SceneObject;
class Shader;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::Common {

// How one kind of built-in resource is loaded from its path and unloaded again. Both
// give nothing (and log) for an empty or unknown path.
template <class T>
struct TavoResource;

// "shaders/<path>.glsl", shared with every other user of the shader; unloading drops
// this cache's reference.
template <>
struct TavoResource<std::shared_ptr<vesk::Shader>> {
  static std::shared_ptr<vesk::Shader> Load(const std::string& path);
  static void Unload(const std::shared_ptr<vesk::Shader>& shader);
};

// "textures/<path>.png" (or ".jpg") decoded into a new RGBA texture that belongs to the
// cache: unloading drops it, which destroys it unless a caller still holds a reference.
template <>
struct TavoResource<std::shared_ptr<vesk::Texture2D>> {
  static std::shared_ptr<vesk::Texture2D> Load(const std::string& path);
  static void Unload(const std::shared_ptr<vesk::Texture2D>& texture);
};

// A component template instantiated as a root of the current runtime's scene; unloading
// detaches and destroys the instance at once (unless its scene destroyed it already).
template <>
struct TavoResource<vesk::SceneObject*> {
  static vesk::SceneObject* Load(const std::string& path);
  static void Unload(vesk::SceneObject* const& instance);
};

// A cached loader keyed by built-in resource path. The load and release functions are
// those of TavoResource<T>, shared by every loader of the same T.
template <class T>
class TavoResourceAutoCachedLoader : public AutoCachedLoader<std::string, T> {
 public:
  TavoResourceAutoCachedLoader()
      : AutoCachedLoader<std::string, T>(&TavoResource<T>::Load, &TavoResource<T>::Unload) {}
};

}  // namespace VeskEditEngine::Common
