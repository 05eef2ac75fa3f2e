/*
 * Passes each component's template to ComponentTemplates under its modes' paths, and gathers
 * shaders and the largest target count in process-wide state for the two getters.
 */
#include "components/edit_component_registry.h"

#include <algorithm>
#include <string>

#include "platform/log/log.h"

namespace VeskEditEngine::Components {

namespace {

// A function-local static is built on first use, so registrations may run during static
// initialisation.
std::vector<std::string_view>& Shaders() {
  static std::vector<std::string_view> shaders;
  return shaders;
}

int& PictureTargets() {
  static int targets = 0;
  return targets;
}

}  // namespace

bool RegisterEditComponent(const EditComponentRegistration& registration) {
  if (!registration.buildTemplate || registration.modes.empty()) {
    vesk::log::error("Edit component refused: it names no mode or has no template");
    return false;
  }
  bool all = true;
  for (Message::VeskEditComponentMode mode : registration.modes) {
    const std::string path(Message::VeskEditComponentModeToPrefabPath(mode));
    if (path.empty()) {
      vesk::log::error("Edit component refused for mode " + Message::VeskEditComponentModeName(mode) +
                       ": the mode loads no template");
      all = false;
      continue;
    }
    // Register stands left of &&, so it still runs after an earlier mode was refused.
    all = vesk::ComponentTemplates::Register(path, registration.buildTemplate) && all;
  }
  // Only views are stored, so the shader names must outlive the registry, as string literals do.
  for (std::string_view shader : registration.firstRenderShaders) {
    if (std::find(Shaders().begin(), Shaders().end(), shader) == Shaders().end()) Shaders().push_back(shader);
  }
  // Registrations with 2, 5 and 3 targets leave 5.
  PictureTargets() = std::max(PictureTargets(), registration.firstRenderPictureTargets);
  return all;
}

std::span<const std::string_view> FirstRenderShaders() { return Shaders(); }

int FirstRenderPictureTargets() { return PictureTargets(); }

}  // namespace VeskEditEngine::Components
