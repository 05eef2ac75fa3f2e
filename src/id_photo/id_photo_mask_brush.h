#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brush/basic_brush_mode.h"
#include "id_photo/id_photo_brush_step.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace vesk {
class Camera;
class Material;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::Brush {
class KalBrush;
}
namespace VeskEditEngine::Common {
class VeskCacheFolder;
}

namespace VeskEditEngine::IDPhoto {

class MaskStepList;

// The ID-photo mask brush: the user paints corrections to the person mask into a small
// brush mask (red where `Brush` added the person, black where nothing is or `Erasing`
// took it away), which background replacement and the saved image's alpha read.
//
// Every finished stroke is a step whose mask is a lossless file in a private cache folder,
// so undo and redo give back exactly the mask that was painted. A brush pass (entering
// `Brush` or `Erasing`) can be confirmed, or discarded back to the mask it started with.
// At most 50 steps are kept; file names carry a running number, so they stay distinct
// when the oldest steps are dropped.
class IDPhotoMaskBrush {
 public:
  static constexpr int kBrushWidth = 400;
  static constexpr int kStepLimit = 50;
  static constexpr std::string_view kStampTexture = "Common/Textures/Brush/brush_tex_soft";
  static constexpr std::string_view kStampShader = "VeskEditEngine/Brush/Shader/kal_brush/color/kal_brush_color";
  static constexpr std::string_view kCacheFolderName = "/edit_filter_cache/";
  static constexpr std::string_view kMaskFilePrefix = "edit_brush_mask_";
  // Brush sizes are fractions of the canvas width; beyond this a stroke would be absurd.
  static constexpr float kLargestBrushSize = 4;

  // `stamp` loads the stamp image by resource path; `maskChanged` runs whenever the mask
  // has new content (a stroke's stamps, an undo, a discarded pass, a clear), so that what
  // shows it draws again.
  using StampLoader = std::function<std::shared_ptr<vesk::Texture2D>(std::string_view path)>;
  IDPhotoMaskBrush(Brush::KalBrush& colorBrush, std::function<void()> maskChanged);
  ~IDPhotoMaskBrush();
  IDPhotoMaskBrush(const IDPhotoMaskBrush&) = delete;
  IDPhotoMaskBrush& operator=(const IDPhotoMaskBrush&) = delete;

  // Brush targets 400 wide in the canvas's aspect, one "Init" step, mode None. Strokes are
  // drawn by `camera` after its own work. False (logged) when the targets cannot be made.
  bool Prepare(vesk::Vector2Int canvasSize, vesk::Camera* camera, const StampLoader& stamp);
  void Cleanup();

  // The brush mask; null before Prepare and after Cleanup.
  vesk::RenderTexture* BrushMask() const { return brushEffectTexture.get(); }

  // ---- Brush operations --------------------------------------------------------------
  void SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool isEnterBrushMode);
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size);
  void SetBrushEffectIntensity(float v);
  void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor);
  // `v1` in normalised canvas coordinates; host phases 0 down, 1 move, 2 up (anything
  // else starts a stroke).
  void OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase);
  void ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep);
  void ClearBrush();

  // ---- Steps -------------------------------------------------------------------------
  void MoveNext();
  void MovePrevious();
  bool CanMoveNext();
  bool CanMovePrevious();

  // ---- Read-only views for reports and tests ------------------------------------------
  BasicBrush::BasicBrushMode currentBrushMode() const { return currentBrushMode_; }
  int32_t stepIndex() const;
  int32_t stepCount() const;
  int32_t passStartIndex() const { return stepInitIndex; }
  // The MaskPath of every step, oldest first.
  std::vector<std::string> stepMaskPaths() const;
  const std::string& cacheFolderPath() const;

 private:
  void ReleaseOwned();
  void RestoreWithStep(const IIDPhotoBrushStep* step, vesk::RenderTexture* target);
  void RecordStep();
  void ReportStepState();
  void Fill(vesk::RenderTexture* target, vesk::Texture* source);
  std::string CurrentMaskPath() const;

  Brush::KalBrush& ColorBrush;
  std::function<void()> maskChanged_;
  std::unique_ptr<vesk::Material> colorBrushMaterial;
  std::shared_ptr<vesk::Texture2D> stampTexture_;
  std::unique_ptr<vesk::Texture2D> blackTexture_;
  std::unique_ptr<vesk::RenderTexture> brushEffectTexture;
  std::unique_ptr<vesk::RenderTexture> initBrushTexture;
  BasicBrush::BasicBrushMode currentBrushMode_ = BasicBrush::BasicBrushMode::None;
  int32_t currentFrameDrawPointCount = 0;
  int32_t stepInitIndex = 0;
  std::unique_ptr<MaskStepList> stepMgr;
  std::shared_ptr<Common::VeskCacheFolder> cacheFolder;
  uint64_t nextMaskNumber_ = 1;  // file number of the next recorded step
  vesk::Color normalModeHighlight_, brushModeHighlight_;
};

}  // namespace VeskEditEngine::IDPhoto
