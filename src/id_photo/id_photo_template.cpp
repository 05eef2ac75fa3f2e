#include "id_photo/id_photo_template.h"

#include <string>

#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "platform/resources/component_templates.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::IDPhoto {

vesk::SceneObject* CreateIDPhotoTemplate(vesk::Scene& scene, vesk::SceneObject* parent) {
  vesk::SceneObject& root =
      parent ? vesk::SceneObject::Create(*parent, "Edit_IDPhoto") : vesk::SceneObject::Create(scene, "Edit_IDPhoto");
  IDPhotoMain& main = root.AddComponent<IDPhotoMain>();
  IDPhotoStages stages;
  stages.Preprocessing = &root.AddComponent<IDPhotoPreprocessing>();
  stages.SoftSkin = &root.AddComponent<IDPhotoSoftSkin>();
  stages.FaceOptimize = &root.AddComponent<IDPhotoFaceOptimize>();
  stages.ChangeBackground = &root.AddComponent<IDPhotoChangeBackground>();
  stages.Sticker = &root.AddComponent<IDPhotoSticker>();
  main.SetStages(stages);
  return &root;
}

void RegisterIDPhotoTemplate() {
  if (vesk::ComponentTemplates::Contains(kIDPhotoTemplatePath)) return;
  vesk::ComponentTemplates::Register(std::string(kIDPhotoTemplatePath), &CreateIDPhotoTemplate);
}

}  // namespace VeskEditEngine::IDPhoto
