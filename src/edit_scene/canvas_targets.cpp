/*
 * Turns the different ways of moving the canvas into calls of one transform function. Each
 * movement starts from a request that copies the view's state and limits, overrides what is
 * special to it, and returns the computed target without changing the view. The last function goes
 * the other way and rebuilds a transform from an animation value.
 */
#include "edit_scene/canvas_targets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "algorithms/extension_methold.h"
#include "platform/log/log.h"

namespace VeskEditEngine::Message::CanvasMath {
namespace {

CanvasTransformRequest FromView(const CanvasView& view) {
  CanvasTransformRequest q;
  q.canvasCurrentOffset = view.currentCanvasOffset;
  q.canvasCurrentScale = view.currentCanvasScale;
  q.canvasOrigSize = view.OriginalCanvasSize;
  q.screenSize = view.ScreenSize;
  q.minScale = view.CanvasMinScale;
  q.maxScale = view.CanvasMaxScale;
  return q;
}

}  // namespace

std::optional<CanvasTransform> ViewPortFitTarget(const CanvasView& view, Vector2 canvasOffset, float scale) {
  CanvasTransformRequest q = FromView(view);
  q.canvasCurrentOffset = canvasOffset;
  q.canvasCurrentScale = scale;
  q.canvasCenterPoint = view.ScreenSize * 0.5f;
  // At scale 1 the scaled and fitted sizes are equal, which forces the offset to 0 whatever
  // canvasOffset holds. With limits of 2 to 5 the scale lands on 2 instead, and canvasOffset,
  // rescaled by 2 / scale, then matters.
  q.canvasDeltaScale = 1;
  q.limitTranform = true;
  return CalculateCanvasTransform(q);
}

std::optional<CanvasTransform> CanvasAnimationTarget(const CanvasView& view, Vector2 focus, float scale,
                                                     Vector2 offset) {
  CanvasTransformRequest q = FromView(view);
  // Focus (0.5, 0.5) on a 1000 x 2000 screen is the pixel (500, 1000); an offset of 0.1 in x pans
  // by 100 pixels.
  q.canvasCenterPoint = {focus.x * view.ScreenSize.x, focus.y * view.ScreenSize.y};
  q.canvasDeltaOffsetX = offset.x * view.ScreenSize.x;
  q.canvasDeltaOffsetY = offset.y * view.ScreenSize.y;
  // The floor keeps a zero scale out of the divisor.
  q.canvasDeltaScale = scale / std::max(view.currentCanvasScale, 0.001f);
  q.limitTranform = true;
  return CalculateCanvasTransform(q);
}

std::optional<CanvasTransform> SpringBackTarget(const CanvasView& view, Vector2 pinchFocusPoint,
                                                float wantedScale) {
  CanvasTransformRequest q = FromView(view);
  q.canvasCenterPoint = pinchFocusPoint;
  q.canvasDeltaScale = wantedScale;
  q.limitTranform = true;
  return CalculateCanvasTransform(q);
}

std::optional<CanvasTransform> GestureTarget(const CanvasView& view, Vector2 pan, Vector2 pinchFocusPoint,
                                             float wantedScale) {
  CanvasTransformRequest q = FromView(view);
  q.canvasDeltaOffsetX = pan.x;
  q.canvasDeltaOffsetY = pan.y;
  q.canvasCenterPoint = pinchFocusPoint;
  q.canvasDeltaScale = wantedScale;
  // Replaces the view's limits copied by FromView; the bounds of 0.001 to 10000 inside
  // CalculateCanvasTransform still apply.
  q.minScale = 0;
  q.maxScale = std::numeric_limits<float>::max();
  q.limitTranform = false;
  return CalculateCanvasTransform(q);
}

std::optional<CanvasTransform> HostPinchTarget(const CanvasView& view, Vector2 pan, Vector2 pinchFocusPoint,
                                               float wantedScale, float minScale, float maxScale) {
  CanvasTransformRequest q = FromView(view);
  q.canvasDeltaOffsetX = pan.x;
  q.canvasDeltaOffsetY = pan.y;
  q.canvasCenterPoint = pinchFocusPoint;
  q.canvasDeltaScale = wantedScale;
  q.minScale = minScale;
  q.maxScale = maxScale;
  q.limitTranform = false;
  return CalculateCanvasTransform(q);
}

std::optional<CanvasTransform> CanvasTransformFromAnimationValue(vesk::Vector4 v, Vector2 originalCanvasSize) {
  const Vector2 size{v.x, v.y};
  const Vector2 offset{v.z, v.w};
  if (!IsUsableSize(size) || !IsUsableSize(originalCanvasSize) || !std::isfinite(v.z) || !std::isfinite(v.w)) {
    using Common::ExtensionMethold::floatToStringValue;
    vesk::log::warning("Canvas animation value (" + floatToStringValue(v.x) + ", " + floatToStringValue(v.y) +
                       ", " + floatToStringValue(v.z) + ", " + floatToStringValue(v.w) +
                       ") refused: it needs a positive size and a fitted canvas width of " +
                       floatToStringValue(originalCanvasSize.x));
    return std::nullopt;
  }
  // The scale comes from the width alone: 1500 over a fitted 1000 is 1.5. No clamp runs here, so
  // the given offset also fills overhangOffset.
  return CanvasTransform{size, offset, size.x / originalCanvasSize.x, offset};
}

}  // namespace VeskEditEngine::Message::CanvasMath
