#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/material.h"
#include "platform/scene/component.h"

namespace vesk {
class RenderTexture;
}

namespace VeskEditEngine::IDPhoto {

// Runs once per preparation of the ID-photo component: automatic levels from the
// picture's measured tonal range, then a gentle red-cast removal, written back into the
// source picture so every later stage starts from the corrected picture.
class IDPhotoPreprocessing : public vesk::Component {
 public:
  static constexpr std::string_view kAutoLevelShader = "VeskEditEngine/IDPhoto/Shader/AutoLevel";
  static constexpr std::string_view kRedClearShader = "VeskEditEngine/IDPhoto/Shader/RedClear";
  // Longer side of the copy the levels are measured on.
  static constexpr int kMeasureSize = 300;

  IDPhotoPreprocessing();
  ~IDPhotoPreprocessing() override;

  // Made from their shaders when the component is created; owned here. The levels
  // material draws both corrections (its shader includes the red clear's).
  std::unique_ptr<vesk::Material> AutoLevelMaterial;
  std::unique_ptr<vesk::Material> RedClearMaterial;

  // Corrects `orgTexture` in place; false, logged, for a null or empty picture, which is
  // left alone. `scratch`, when given at the picture's size, is worked in instead of a
  // temporary target: what it holds afterwards is of no use.
  bool Prepare(vesk::RenderTexture* orgTexture, vesk::RenderTexture* scratch = nullptr);

 private:
  int levelRangeMinId_, levelRangeMaxId_;
};

}  // namespace VeskEditEngine::IDPhoto
