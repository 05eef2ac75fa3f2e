#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

#include "brush/brush_vocabulary.h"
#include "brush/kal_brush_config.h"
#include "platform/graphics/batched_draws.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace vesk {
class Camera;
class CommandBuffer;
class Material;
class MaterialPropertyBlock;
class Mesh;
class RenderTexture;
}  // namespace vesk

namespace VeskEditEngine::Brush {

// The stroke engine: turns the touch positions of one stroke into stamps, textured quads
// drawn with PainterMaterial into PainterTargetTexture. Stamps are recorded into one
// command list that the dependency camera runs after its own rendering; stamps recorded in
// the same frame with the same values share one draw. The list is emptied at the next
// frame's early update, so every stamp reaches the target exactly once.
//
// Brush families derive from it and override the virtual steps. Owners set the material,
// the target and the size, then call UpdateBrush; Paint does nothing before that.
class KalBrush : public vesk::Component {
 public:
  static constexpr const char* kCommandBufferName = "COMMANDBUFFER_KAL_BRUSH";

  KalBrush();
  ~KalBrush() override;

  // ---- Settings --------------------------------------------------------------------
  bool AutomaticallyPrepareBrushCommandBuffer = true;  // find the camera by tag in UpdateBrush
  float BrushDisplaySizeRatio = 1;
  float BrushSizeRatio = 1;
  bool EnableRotate = false;
  bool EnableEdgeDetect = false;     // stamps must lie wholly inside the target
  bool EnableRandomRotate = false;   // smoothed strokes turn stamps at random
  vesk::Material* PainterMaterial = nullptr;  // its main texture is the stamp image
  std::shared_ptr<vesk::Mesh> BrushDefaultMesh;  // a unit quad centred on the origin
  bool EnableSmoothPoint = false;
  float BrushSizeNormalized = 0;     // a fraction of the target width
  float PaintIntervalRatio = 1;      // spacing as a fraction of the stamp diagonal
  bool AutoAdjustPaintInterval = false;
  KalBrushSizeCalculateMode BrushSizeCalculateMode = KalBrushSizeCalculateMode::Auto;
  vesk::RenderTexture* PainterTargetTexture = nullptr;
  int shaderPass = 0;
  std::string DependencyCameraTag = "EditExtensionCamera";

  // ---- State, readable -------------------------------------------------------------
  bool IisValidBurshPaint() const { return isValidBurshPaint; }
  const KalBrushConfig* brushConfig() const { return brushConfig_ ? &*brushConfig_ : nullptr; }
  vesk::Vector2 targetTextureSize() const { return _targetTextureSize; }
  vesk::Vector2 lastDrawPosition() const { return lastDrawPoint; }
  // Stamps recorded since the command list was last emptied, and the draws they take.
  size_t recordedStampCount() const { return batches_.drawnCount(); }
  size_t recordedDrawCount() const { return batches_.batchCount(); }

  vesk::Camera* CommandBufferDependencyCamera() const { return _dependencyCamera.get(); }
  // Moves the command list to `camera`, after all of its rendering; emptied on the way.
  void SetCommandBufferDependencyCamera(vesk::Camera* camera);
  // The camera's view in world units, (0, 0) without a camera.
  vesk::Vector2 CommandBufferDependencyCameraViewPort() const;
  vesk::MaterialPropertyBlock& PaintMaterialPropertyBlock() { return *_paintMaterialPropertyBlock; }
  void SeedRandomRotation(uint32_t seed) { random_.seed(seed); }

  // ---- Operations ------------------------------------------------------------------
  virtual void Cleanup();
  // Called before each stamp with its position (target pixels) and angle (degrees).
  virtual void UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2 v, float angle) {}
  // Re-reads the target and rebuilds the size record; call after changing settings.
  virtual void UpdateBrush();
  // `currentPosition` is normalised to the target (0..1), `tp` a touch phase (0 began,
  // 1 moved, 2 stationary, 3 ended, 4 cancelled). Returns the stamps counted.
  virtual int Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw);
  // Records one stamp at `v` (target pixels) turned by `angle` degrees.
  virtual void PaintAtPoint(vesk::Vector2 v, float angle);
  // Draws the stamps recorded so far into the target now, instead of when the camera
  // renders, for owners that read or replace the target within the frame.
  void DrawPendingStamps();

 protected:
  virtual void UpdateBrushConfigIfNeeded();
  virtual bool DrawPointIsValid(vesk::Vector2 realCoordsPoint) const;
  virtual float CalcAngle(vesk::Vector2 curPoint, vesk::Vector2 lastPoint) const;
  virtual vesk::Vector3 PrepareVertex(vesk::Vector3 inValue) const { return inValue; }

  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  vesk::Vector2 _targetTextureSize;
  std::optional<KalBrushConfig> brushConfig_;
  bool isValidBurshPaint = false;
  vesk::Vector2 realTo;
  vesk::Vector2 direction;
  vesk::Vector2 lastDrawPoint{kInfinity, kInfinity};
  std::vector<vesk::Vector2> cachedPreviewPoints;

 private:
  int PaintStraight(int tp, bool firstNeedDraw);
  int PaintSmoothed(int tp, bool firstNeedDraw);
  // Updates and records one stamp when `position` is valid; whether it did.
  bool StampIfValid(vesk::Vector2 position, float angle);
  void BeginRecording();
  void ScheduleCleanupAtNextFrame();
  void EmptyCommandList();
  // The command list and its batches, keeping the property block.
  void ClearRecordedStamps();

  std::unique_ptr<vesk::MaterialPropertyBlock> _paintMaterialPropertyBlock;
  std::unique_ptr<vesk::CommandBuffer> _paintCommandBuffer;
  vesk::WeakRef<vesk::Camera> _dependencyCamera;
  vesk::DrawBatcher batches_;
  vesk::RenderTexture* recordedTarget_ = nullptr;  // the target the list last switched to
  uint64_t recordedFrame_ = 0;  // the frame whose stamps the list holds
  std::mt19937 random_{20240521u};  // random stamp angles; fixed seed, reproducible strokes
  // Clean-up tasks hold a weak reference and end quietly once the brush is gone.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
};

}  // namespace VeskEditEngine::Brush
