#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "components/vesk_edit_component_mode.h"
#include "platform/resources/component_templates.h"

namespace VeskEditEngine::Components {

// What an edit component tells the engine about itself: the modes that load it and how to
// build its template (a scene-object subtree whose root carries the component).
struct EditComponentRegistration {
  std::vector<Message::VeskEditComponentMode> modes;
  vesk::ComponentTemplates::Factory buildTemplate;
  // The shaders its first render draws, warmed while the engine starts (shader_warm_up.h).
  std::vector<std::string_view> firstRenderShaders;
  // How many picture-size targets it makes while preparing a new picture: their storage is
  // made beside the main thread while the picture decodes (RenderTexture::ReserveBeside).
  int firstRenderPictureTargets = 0;
};

// Registers the template under the template path of each mode, so switching to one of the
// modes loads it. A mode without a template path (None, unknown values) or a registration
// without a factory is refused with an error line. Registering a mode again replaces its
// template. False when anything was refused.
bool RegisterEditComponent(const EditComponentRegistration& registration);

// Every registered component's first-render shaders, each once.
std::span<const std::string_view> FirstRenderShaders();
// The most picture-size targets any registered component makes while preparing a picture.
int FirstRenderPictureTargets();

}  // namespace VeskEditEngine::Components
