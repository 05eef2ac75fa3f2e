/*
 * Supplies the load and release functions that an AutoCachedLoader runs for shaders, textures and
 * component instances. A load turns a path into a handle or null; the loader does not cache null,
 * so the next request for that path tries again. Shaders and textures are shared pointers,
 * released by the loss of the cache's reference, while component instances are raw pointers and
 * need an explicit destroy.
 */
#include "history/tavo_resource_auto_cached_loader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/component_templates.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Common {

std::shared_ptr<vesk::Shader> TavoResource<std::shared_ptr<vesk::Shader>>::Load(const std::string& path) {
  if (path.empty()) return nullptr;
  return vesk::Shader::Find(path);  // logs a missing or malformed shader
}

void TavoResource<std::shared_ptr<vesk::Shader>>::Unload(const std::shared_ptr<vesk::Shader>&) {
  // Shaders are shared: the cache's reference goes with its entry, and materials that
  // still use the shader keep it alive.
}

std::shared_ptr<vesk::Texture2D> TavoResource<std::shared_ptr<vesk::Texture2D>>::Load(
    const std::string& path) {
  if (path.empty()) return nullptr;
  std::string file;
  // The .png is tried first, so it wins when both files exist.
  for (const char* extension : {".png", ".jpg"}) {
    if (vesk::Resources::Exists("textures/" + path + extension)) {
      file = "textures/" + path + extension;
      break;
    }
  }
  if (file.empty()) {
    VeskLogger::LogError("Built-in texture \"" + path + "\" does not exist");
    return nullptr;
  }
  std::optional<std::vector<uint8_t>> bytes = vesk::Resources::Read(file);
  if (!bytes) return nullptr;  // Read has logged why
  auto texture = std::make_shared<vesk::Texture2D>(2, 2);
  texture->name = path;
  const bool decoded = texture->LoadImage(*bytes);
  // The encoded bytes are zeroed before the result is checked, so a failed decode wipes them too.
  std::fill(bytes->begin(), bytes->end(), uint8_t{0});
  if (!decoded) {
    VeskLogger::LogError("Built-in texture \"" + file + "\" could not be decoded");
    return nullptr;
  }
  return texture;
}

void TavoResource<std::shared_ptr<vesk::Texture2D>>::Unload(const std::shared_ptr<vesk::Texture2D>&) {
  // The cache held the texture's owning reference; dropping the entry destroys it.
}

vesk::SceneObject* TavoResource<vesk::SceneObject*>::Load(const std::string& path) {
  if (path.empty()) return nullptr;
  vesk::Runtime* runtime = vesk::Runtime::Current();
  // The instance needs the runtime's scene as its home, so loading a template before the engine
  // runs gives null.
  if (runtime == nullptr) {
    VeskLogger::LogError("Component template \"" + path + "\" needs a running engine to be instantiated");
    return nullptr;
  }
  return vesk::ComponentTemplates::Instantiate(path, runtime->scene());
}

// The loader calls this once no entry holds the pointer; copies handed out earlier must not be
// used afterwards.
void TavoResource<vesk::SceneObject*>::Unload(vesk::SceneObject* const& instance) {
  vesk::ComponentTemplates::DestroyInstance(instance);
}

}  // namespace VeskEditEngine::Common
