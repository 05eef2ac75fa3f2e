#include "engine/edit_components.h"

#include <mutex>

#include "brush/control/kal_brush_control.h"
#include "components/edit_component_registry.h"
#include "components/kal_normal_state_control.h"
#include "id_photo/id_photo_template.h"

namespace vesk {

// One line per edit component: a new component adds its registration here and touches
// neither the scene controller nor the rest of the engine.
void RegisterEditComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    using VeskEditEngine::Components::RegisterEditComponent;
    RegisterEditComponent(VeskEditEngine::KalNormalStateControl::Registration());
    RegisterEditComponent(VeskEditEngine::IDPhoto::IDPhotoComponent());
    RegisterEditComponent(VeskEditEngine::Brush::KalBrushControl::Registration());
  });
}

}  // namespace vesk
