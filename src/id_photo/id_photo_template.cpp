#include "id_photo/id_photo_template.h"

#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "reshaping/id_photo_deformation.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::IDPhoto {

vesk::SceneObject* CreateIDPhotoTemplate(vesk::Scene& scene, vesk::SceneObject* parent) {
  vesk::SceneObject& root =
      parent ? vesk::SceneObject::Create(*parent, "Edit_IDPhoto") : vesk::SceneObject::Create(scene, "Edit_IDPhoto");
  IDPhotoMain& main = root.AddComponent<IDPhotoMain>();
  main.Preprocessing = &root.AddComponent<IDPhotoPreprocessing>();
  main.SoftSkin = &root.AddComponent<IDPhotoSoftSkin>();
  main.FaceOptimize = &root.AddComponent<IDPhotoFaceOptimize>();
  main.ChangeBackground = &root.AddComponent<IDPhotoChangeBackground>();
  main.Deformation = &root.AddComponent<IDPhotoDeformation>();
  main.Sticker = &root.AddComponent<IDPhotoSticker>();
  return &root;
}

Components::EditComponentRegistration IDPhotoComponent() {
  return {{Message::VeskEditComponentMode::IDPhoto}, &CreateIDPhotoTemplate};
}

}  // namespace VeskEditEngine::IDPhoto
