#pragma once

#include <string_view>

namespace vesk {
class Scene;
class SceneObject;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Resource path of the ID-photo component template.
inline constexpr std::string_view kIDPhotoTemplatePath = "VeskEditEngine/IDPhoto/Edit_IDPhoto";

// Builds one ID-photo component: an object "Edit_IDPhoto" carrying IDPhotoMain and its
// stage components, wired together. Under `parent`, or a root of `scene` when null.
vesk::SceneObject* CreateIDPhotoTemplate(vesk::Scene& scene, vesk::SceneObject* parent);

// Registers CreateIDPhotoTemplate under kIDPhotoTemplatePath; the engine calls it once at
// start. Safe to call again.
void RegisterIDPhotoTemplate();

}  // namespace VeskEditEngine::IDPhoto
