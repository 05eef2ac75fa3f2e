#include "id_photo/id_photo_preprocessing.h"

#include "id_photo/level_range.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoPreprocessing::IDPhotoPreprocessing()
    : AutoLevelMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kAutoLevelShader))),
      RedClearMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kRedClearShader))),
      levelRangeMinId_(vesk::Shader::PropertyToID("_LevelRangeMin")),
      levelRangeMaxId_(vesk::Shader::PropertyToID("_LevelRangeMax")) {
  AutoLevelMaterial->name = "AutoLevelMaterial";
  RedClearMaterial->name = "RedClearMaterial";
}

IDPhotoPreprocessing::~IDPhotoPreprocessing() = default;

bool IDPhotoPreprocessing::Prepare(vesk::RenderTexture* orgTexture, vesk::RenderTexture* scratch) {
  if (orgTexture == nullptr || orgTexture->width() <= 0 || orgTexture->height() <= 0) {
    VeskLogger::LogError("IDPhotoPreprocessing.Prepare: no picture to correct");
    return false;
  }
  const LevelRange r = CalculateLevelRange(*orgTexture, kMeasureSize);
  AutoLevelMaterial->SetColor(levelRangeMinId_, r.MinRGBA());
  AutoLevelMaterial->SetColor(levelRangeMaxId_, r.MaxRGBA());

  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  // A scratch target of the picture's size saves making (and paging in) one more.
  const bool scratchFits = scratch != nullptr && scratch != orgTexture && scratch->width() == orgTexture->width() &&
                           scratch->height() == orgTexture->height() && scratch->Create();
  vesk::TemporaryRenderTexture t = scratchFits ? vesk::TemporaryRenderTexture()
                                               : vesk::TemporaryRenderTexture(orgTexture->width(), orgTexture->height());
  vesk::RenderTexture* copy = scratchFits ? scratch : t.get();
  if (copy == nullptr) {
    VeskLogger::LogError("IDPhotoPreprocessing.Prepare: no room for a working copy; picture left as it is");
    return false;
  }
  // Both corrections work per pixel: one pass applies the two (the red clear sees the
  // stretched colour). The picture then takes the corrected memory, and the working copy
  // the original's; a plain copy brings the result back only where they cannot swap.
  AutoLevelMaterial->SetMainTexture(orgTexture);
  vesk::Graphics::Blit(orgTexture, copy, AutoLevelMaterial.get(), 0);
  if (!orgTexture->SwapContentWith(*copy)) vesk::Graphics::Blit(copy, orgTexture);
  t.reset();
  // The material must not keep naming a pooled target that others will reuse.
  AutoLevelMaterial->SetMainTexture(nullptr);
  VeskLogger::Log("人像预处理完成!");
  return true;
}

}  // namespace VeskEditEngine::IDPhoto
