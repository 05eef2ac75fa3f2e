#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "brush/basic_brush_mode.h"
#include "brush/brush_source_item.h"
#include "brush/brush_vocabulary.h"
#include "components/edit_component_registry.h"
#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "components/i_step_control.h"
#include "platform/graphics/texture_format.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace vesk {
class Camera;
class Material;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::Brush {

class BrushStepTextureManager;
class KalBrush;
class KalLineBrush;
class KalOrmoBrush;
class KalTextureBrush;

// The free-brush edit component. The picture is three layers and one blend material:
//   - OrgTexture, the source picture (the working image, not ours);
//   - currentEffectRenderTexture, at the source's size: what the direct brushes (lines,
//     sprites, pen, painterly) paint into, and where every finished state is baked;
//   - maskRenderTexture, at the canvas size: what the mask brushes (mosaic, texture mask,
//     growing ink, eraser) paint into;
//   - MosaicBlendMat, which composes the three on the canvas and in the final output.
// Every stroke that stamped something is saved as an undo step (at most 20, each a whole
// picture file in the cache folder "kal_mosaic_cache").
//
// The five stroke engines are sibling components of the template, set in it. Baking,
// step recording and colour changes wait for the end of the frame, when the stamps of
// the frame have been drawn. Main thread only.
class KalBrushControl : public vesk::Component,
                        public Common::IEditComponentControl,
                        public BasicBrush::IBasicBrushControl,
                        public StepControl::IStepControl {
 public:
  static constexpr const char* KAL_BRUSH_SHADER_PATH = "VeskEditEngine/Brush/Shader/";
  static constexpr const char* KAL_BRUSH_TEXTURE_PATH = "VeskEditEngine/Brush/Texture/";
  static constexpr const char* kBlendShader = "VeskEditEngine/Brush/Shader/kal_brush/mosaic_blend";
  static constexpr const char* kCacheModuleName = "kal_mosaic_cache";
  static constexpr int32_t kMaxStepCount = 20;
  // Brush sizes are fractions of the picture width; beyond this a stamp would be absurd.
  static constexpr float kLargestBrushSize = 4;

  // ---- Template ----------------------------------------------------------------------
  KalTextureBrush* textureBrush = nullptr;
  KalBrush* colorBrush = nullptr;
  KalBrush* erasingBrush = nullptr;
  KalLineBrush* lineBrush = nullptr;
  KalOrmoBrush* ormoBrush = nullptr;
  vesk::RenderTextureFormat usedTextureFormat = vesk::RenderTextureFormat::ARGB32;

  KalBrushControl();
  ~KalBrushControl() override;

  // ---- IEditComponentControl ---------------------------------------------------------
  void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) override;
  bool OnTouchPositionChanged(vesk::Vector2 v, int32_t touchPhase) override;
  void OnTouchPhaseChanged(int32_t) override {}
  bool OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) override { return false; }
  bool OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) override;
  void Cleanup(bool fullyCleanup) override;

  // ---- IBasicBrushControl ------------------------------------------------------------
  void SetCurrentBrushMode(BasicBrush::BasicBrushMode type, bool isEnterBrushMode) override;
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) override;
  void SetBrush(const std::string& para) override;
  void SetBrushEffectIntensity(float v) override;
  void SetBrushColor(vesk::Color brushColor) override;
  // Not offered: each raises NotImplementedError.
  void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) override;
  void ResetBrushMask() override;
  void CleanupBrushMask();
  void InverseBrushMask();
  void RenderFinalTextureWithParameter(const std::string& args);

  // The mosaic cell side as a fraction of the picture width.
  void SetClassicMosaicGridSize(float value);

  vesk::Vector2Int GetFinalRenderedTextureSize() const { return {-1, -1}; }
  bool IsNeedFaceData() const { return false; }
  void OnFaceDetected() {}

  // ---- IStepControl ------------------------------------------------------------------
  void MoveNext() override;
  void MovePrevious() override;
  bool CanMoveNext() override;
  bool CanMovePrevious() override;

  // Bakes the composed picture into the effect image and resets the layers; `completed`
  // runs afterwards (at the end of the frame).
  void MergeEffectToCurrentEffectRenderTexture(std::function<void()> completed);
  // The composed picture straight into `targetTexture`, now.
  void RequestFinalEffectTextureToTargetRenderTexture(vesk::RenderTexture* targetTexture);

  // ---- Read-only views ---------------------------------------------------------------
  BasicBrush::BasicBrushMode currentBrushMode() const { return currentBrushMode_; }
  const BrushSourceItem* currentBrush() const { return _currentMosaicSourceItem.get(); }
  vesk::Material* blendMaterial() const { return MosaicBlendMat.get(); }
  vesk::RenderTexture* effectImage() const { return currentEffectRenderTexture.get(); }
  vesk::RenderTexture* maskImage() const { return maskRenderTexture.get(); }
  // A step save is on its way.
  bool IsBusy() const;
  std::string stepFolder() const;

  // Mode KalBrush loads it from a template with its five brushes.
  static Components::EditComponentRegistration Registration();

 private:
  void PrepareCurrentBrushLayersWithBrushMode(BrushSourceItem* item, BasicBrush::BasicBrushMode brushMode);
  void SetUpBrushType(BrushSourceItem& item);
  void ColorBrushMaskSetUp(const BrushSourceItem& item);
  void EraseSetUp();
  void SetUpSprite(BrushSourceItem& item);
  void SetUpPen(BrushSourceItem& item);
  void SetUpPainterly(BrushSourceItem& item);
  void RefreshSpriteBackBuffer();
  // The mask at `size`, re-created only when its size differs, and filled with `fill`.
  void ResetMask(vesk::Vector2Int size, vesk::Color fill);
  void Fill(vesk::RenderTexture* target, vesk::Color color);
  void DrawPoint(vesk::Vector2 v, int32_t touchPhase);
  void RecordCurrentStepTexture(std::function<void()> completed);
  void RestoreStep(bool previous);
  void ReportStepState();
  void EndStroke();
  // Every brush loses its target and material, is cleaned up and disabled.
  void ResetBrushes();
  void AttachEnabledBrushesToCamera();
  vesk::Material* BrushMaterial(const std::string& shaderName);
  vesk::Material* ColorMaterial() { return BrushMaterial("kal_brush/color/kal_brush_color"); }
  // The composed picture (source through a copy of the blend material) into `target`.
  void Compose(vesk::RenderTexture* target);
  bool Compose(vesk::Texture* source, vesk::RenderTexture* target);
  void ReleaseOwned();
  // The item's stamp size and spacing ratios on `brush`.
  static void UseItemSizes(KalBrush& brush, const BrushSourceItem& item);

  int32_t p_original_layer_id = -1, p_currentEffect_layer_id = -1, p_mask_layer_id = -1,
          p_effect_intensity_id = -1;
  std::unique_ptr<BrushStepTextureManager> brushStepTextureManager;
  BasicBrush::BasicBrushMode currentBrushMode_ = BasicBrush::BasicBrushMode::None;
  std::unique_ptr<BrushSourceItem> _currentMosaicSourceItem;
  std::shared_ptr<vesk::Texture2D> hardStampTexture_;
  std::map<std::string, std::unique_ptr<vesk::Material>> brushMaterials_;  // by shader name
  bool isGestureValid = false;
  int32_t currentFrameDrawPointCount = 0;
  std::unique_ptr<vesk::RenderTexture> maskRenderTexture;
  std::unique_ptr<vesk::RenderTexture> currentEffectRenderTexture;
  std::unique_ptr<vesk::Material> MosaicBlendMat;
  // What sprite stamps blend onto: the effect image as it was when the stroke began.
  std::unique_ptr<vesk::RenderTexture> spriteBackBuffer_;
  vesk::RenderTexture* OrgTexture = nullptr;
  vesk::Camera* camera_ = nullptr;
  vesk::Vector2Int imagePreviewSize;
  // Frame-end work holds a weak reference and ends quietly once it has been cleaned up.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
};

}  // namespace VeskEditEngine::Brush
