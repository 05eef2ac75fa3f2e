#pragma once

#include "components/edit_component_registry.h"

namespace vesk {
class Scene;
class SceneObject;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Builds one ID-photo component: an object "Edit_IDPhoto" carrying IDPhotoMain and its
// stage components, wired together. Under `parent`, or a root of `scene` when null.
vesk::SceneObject* CreateIDPhotoTemplate(vesk::Scene& scene, vesk::SceneObject* parent);

// The ID-photo component as the engine registers it: mode IDPhoto loads
// CreateIDPhotoTemplate.
Components::EditComponentRegistration IDPhotoComponent();

}  // namespace VeskEditEngine::IDPhoto
