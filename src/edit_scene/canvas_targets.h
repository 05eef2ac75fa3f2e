#pragma once

#include <optional>

#include "edit_scene/canvas_math.h"

// Where each way of moving the canvas sends it: the arguments that the viewport fit, the
// programmatic animation, the spring-back, the touch gestures and the host's pinch pass
// to CalculateCanvasTransform. Each returns nothing (logged) for a canvas that has no
// usable size yet.
namespace VeskEditEngine::Message::CanvasMath {

// Fitting the viewport anew: from `canvasOffset` at `scale` back to scale 1 (or the
// nearest limit), zoomed about the screen centre, pan-limited.
std::optional<CanvasTransform> ViewPortFitTarget(const CanvasView& view, Vector2 canvasOffset, float scale);

// A host-requested zoom and pan: focus and offset in fractions of the screen; the wanted
// scale is `scale` divided by the current canvas scale; within the view's limits,
// pan-limited.
std::optional<CanvasTransform> CanvasAnimationTarget(const CanvasView& view, Vector2 focus, float scale,
                                                     Vector2 offset);

// Back inside the view's limits after a gesture, towards `wantedScale` (the nearest limit
// when it lies outside them), zoomed about `pinchFocusPoint`, pan-limited.
std::optional<CanvasTransform> SpringBackTarget(const CanvasView& view, Vector2 pinchFocusPoint,
                                                float wantedScale = 1);

// One executing gesture event: the wanted scale is absolute, there are no scale limits
// (the spring-back restores them when the touches end) and no pan limit.
std::optional<CanvasTransform> GestureTarget(const CanvasView& view, Vector2 pan, Vector2 pinchFocusPoint,
                                             float wantedScale);

// One moving event of the host's pinch, within the limits it sent, without pan limit.
std::optional<CanvasTransform> HostPinchTarget(const CanvasView& view, Vector2 pan, Vector2 pinchFocusPoint,
                                               float wantedScale, float minScale, float maxScale);

// The animated value of a canvas state: (width, height, offset x, offset y).
inline vesk::Vector4 CanvasAnimationValue(Vector2 size, Vector2 offset) {
  return {size.x, size.y, offset.x, offset.y};
}
// An animated value back to a transform; its scale is the width over the fitted width.
std::optional<CanvasTransform> CanvasTransformFromAnimationValue(vesk::Vector4 value, Vector2 originalCanvasSize);

}  // namespace VeskEditEngine::Message::CanvasMath
