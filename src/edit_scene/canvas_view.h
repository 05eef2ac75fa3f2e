#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "edit_scene/animation_state.h"
#include "edit_scene/canvas_math.h"
#include "edit_scene/ease.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"

namespace VeskEditEngine::Message {

struct EditSceneParts;

// The canvas: fitting the cameras to a picture, applying canvas transforms to the
// on-screen quads (or to the component), reporting them to the host, and animating between
// them. Owns the canvas state in screen pixels.
class CanvasView {
 public:
  explicit CanvasView(EditSceneParts& parts);

  // Host messages.
  void SetEditCanvasInfo(std::string_view str);
  void RequestTavoCanvasBestFitSize(std::string_view v);
  void ViewPortAnimationTo(std::string_view v);
  void CanvasAnimationTo(std::string_view v);

  vesk::Vector2 CalculateCanvasBestFitSize(vesk::Vector2 textureSize, vesk::Vector2 screenSize);
  bool PrepareCameraViewPort(vesk::Vector2 origTextureSize, vesk::Vector2 screenSize);
  std::optional<CanvasMath::CanvasTransform> CalculateCanvasTransform(
      vesk::Vector2 canvasCurrentSize, vesk::Vector2 canvasCurrentOffset, float canvasCurrentScale,
      vesk::Vector2 canvasOrigSize, vesk::Vector2 screenSize, float canvasDeltaOffsetX, float canvasDeltaOffsetY,
      vesk::Vector2 canvasCenterPoint, float canvasDeltaScale, float minScale, float maxScale, bool limitTranform);
  void UpdateCanvasTranform(vesk::Vector2 canvasSize, vesk::Vector2 canvasOffset, float canvasScale,
                            vesk::Vector2 screenSize, bool isNeedUpdateBrushScale, bool excuteFromAnimation);
  void UpdateCanvasTranform(const CanvasMath::CanvasTransform& transform, vesk::Vector2 screenSize,
                            bool isNeedUpdateBrushScale, bool excuteFromAnimation);
  void UpdateTavoEditCameraViewPort(vesk::Vector2 targetTextureSize, vesk::Vector2 canvasOffset, float scale,
                                    float during, Common::Ease ease);
  void ReUpdateTavoEditCameraViewPort();
  vesk::Vector2 ScreenCoordsPointToNormalizedCanvasCoordsPoint(vesk::Vector2 screenCoordsPoint,
                                                               bool isNormalizedPoint) const;
  // Logs the offset that a canvas move was held to ("位移限制：x,y") and hands the move on.
  std::optional<CanvasMath::CanvasTransform> LoggedCanvasTarget(std::optional<CanvasMath::CanvasTransform> target);
  // Restarts the canvas animation (the previous one ends without its completion).
  void StartCanvasAnimation(vesk::Vector4 startState, const CanvasMath::CanvasTransform& target, float duration,
                            Common::Ease ease, std::function<void()> onComplete);
  // Stops a running canvas animation without its completion; the lock that a viewport or
  // canvas animation holds on the gestures is lifted with it.
  void CancelCanvasAnimation();
  // The frame update: follows a screen size change and advances the animation.
  void Update();
  // The scale limits a host pinch brings along.
  void SetScaleLimits(float minScale, float maxScale);
  // Back to no canvas, scale 1, scale limits 1.
  void Reset();

  // The canvas state as the canvas arithmetic reads it.
  CanvasMath::CanvasView CanvasViewState() const;
  vesk::Vector2 ScreenSize() const { return ScreenSize_; }
  vesk::Vector2 OriginalCanvasSize() const { return OriginalCanvasSize_; }
  vesk::Vector2 OriginalTextureSize() const { return OriginalTextureSize_; }
  float currentCanvasScale() const { return currentCanvasScale_; }
  vesk::Vector2 currentCanvasOffset() const { return currentCanvasOffset_; }
  vesk::Vector2 currentCanvasSize() const { return currentCanvasSize_; }
  float CanvasMaxScale() const { return CanvasMaxScale_; }
  float CanvasMinScale() const { return CanvasMinScale_; }
  bool isAnimating() const { return canvasAnimationState.Enable; }

 private:
  vesk::Task UpdateCanvasTranformTask(vesk::Vector2 canvasSize, vesk::Vector2 canvasOffset, float canvasScale,
                                      vesk::Vector2 screenSize, bool isNeedUpdateBrushScale, bool excuteFromAnimation);
  vesk::Task ViewPortAnimationToTask(vesk::Vector2 targetTextureSize, float during, Common::Ease ease);
  // One step of the canvas animation.
  void AdvanceCanvasAnimation();

  EditSceneParts& parts_;
  float CanvasMaxScale_ = 1;
  float CanvasMinScale_ = 1;
  Common::AnimationState<vesk::Vector4> canvasAnimationState;
  vesk::Vector2 ScreenSize_;
  vesk::Vector2 OriginalCanvasSize_;
  vesk::Vector2 OriginalTextureSize_;
  float currentCanvasScale_ = 1;
  vesk::Vector2 currentCanvasOffset_;
  vesk::Vector2 currentCanvasSize_;
};

}  // namespace VeskEditEngine::Message
