#include "id_photo/id_photo_template.h"

#include <string>

#include "brush/kal_brush.h"
#include "id_photo/face_region.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "id_photo/skin_weighted_copy.h"
#include "makeup/id_photo_makeup.h"
#include "reshaping/id_photo_deformation.h"
#include "platform/graphics/mesh.h"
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
  stages.Makeup = &root.AddComponent<IDPhotoMakeup>();
  stages.Deformation = &root.AddComponent<IDPhotoDeformation>();
  // The mask brush's stroke engine: unit-quad stamps, free to hang over the mask's edges.
  stages.ColorBrush = &root.AddComponent<Brush::KalBrush>();
  stages.ColorBrush->BrushDefaultMesh = std::shared_ptr<vesk::Mesh>(vesk::Mesh::CreateQuad());
  stages.ColorBrush->EnableEdgeDetect = false;
  main.SetStages(stages);
  return &root;
}

Components::EditComponentRegistration IDPhotoComponent() {
  return {.modes = {Message::VeskEditComponentMode::IDPhoto},
          .buildTemplate = &CreateIDPhotoTemplate,
          // What preparing a photo and its first render draw: the levels, the blur copies,
          // the skin weight, the face mask, the stages of a first run, the mask's
          // refinement, the canvas and the plain copy. Reshaping, stickers and makeup draw
          // only once set.
          .firstRenderShaders = {IDPhotoPreprocessing::kAutoLevelShader, IDPhotoMain::kBilateralShader,
                                 IDPhotoMain::kGuassBlurShader, SkinWeightedCopy::kShaderName,
                                 "VeskEditEngine/Common/FaceMask", IDPhotoSoftSkin::kShaderName,
                                 PixelRegionCopy::kShaderName, IDPhotoFaceOptimize::kShaderName,
                                 IDPhotoChangeBackground::kBGMaskShader, IDPhotoChangeBackground::kPhotoEnhanceShader,
                                 IDPhotoChangeBackground::kShaderName, IDPhotoMain::kFinalShader, "Hidden/BlitCopy"},
          // The chain's output and smoothed picture; its other targets are made when first
          // drawn (reshaping, makeup and the save's picture).
          .firstRenderPictureTargets = 2};
}

}  // namespace VeskEditEngine::IDPhoto
