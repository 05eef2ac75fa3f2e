#pragma once

#include <limits>
#include <optional>

#include "platform/math/vector.h"

// The canvas model of the edit scene as plain arithmetic: screen pixels with the origin
// at the bottom left, the canvas centred on the screen centre plus an offset, a scale
// relative to the size fitted into the screen. No camera, material or clock is touched
// here; the scene controller applies the results.
//
// Sizes must be positive and finite. Where a size is not, the functions log one line
// and return nothing, instead of dividing by zero and spreading NaN into the cameras.
namespace VeskEditEngine::Message::CanvasMath {

using vesk::Vector2;
using vesk::Vector3;

// Depth of the background quads' parent.
inline constexpr int kBackgroundLocalPositionZ = 499;

// Bounds on any scale a transform produces, whatever limits the caller gives: scale 0
// would make the canvas vanish (and every later division by its size fail), and the
// gesture path's "no upper limit" would otherwise overflow the canvas size.
inline constexpr float kMinimumCanvasScale = 0.001f;
inline constexpr float kMaximumCanvasScale = 10000.f;

// Both components finite and above zero.
bool IsUsableSize(Vector2 size);

// The canvas size that fits a picture of `textureSize` into `screenSize`, keeping its
// aspect, each side rounded up to an even number of pixels.
std::optional<Vector2> CalculateCanvasBestFitSize(Vector2 textureSize, Vector2 screenSize);

// What fitting the cameras to a picture sets up.
struct CameraViewPort {
  Vector2 ScreenSize;
  Vector2 OriginalTextureSize;
  Vector2 OriginalCanvasSize;        // also the current canvas size afterwards
  float mainOrthographicSize = 0;    // on-screen camera: one world unit per screen pixel
  float mainAspect = 1;
  float extensionOrthographicSize = 0;  // off-screen camera: one unit per picture pixel
  float extensionAspect = 1;
  Vector3 backgroundLocalScale;      // the two unit quads cover the whole screen
  Vector3 backgroundLocalPosition;
};
std::optional<CameraViewPort> CalculateCameraViewPort(Vector2 origTextureSize, Vector2 screenSize);

// The inputs of one canvas transform. `canvasDeltaScale` is the wanted absolute scale,
// limited to minScale..maxScale; `canvasCenterPoint` is the zoom centre in screen pixels.
struct CanvasTransformRequest {
  Vector2 canvasCurrentOffset;
  float canvasCurrentScale = 1;
  Vector2 canvasOrigSize;
  Vector2 screenSize;
  float canvasDeltaOffsetX = 0;
  float canvasDeltaOffsetY = 0;
  Vector2 canvasCenterPoint;
  float canvasDeltaScale = 1;
  float minScale = 0;
  float maxScale = std::numeric_limits<float>::max();
  bool limitTranform = false;  // keep the canvas from being panned further than it overhangs the screen
};

struct CanvasTransform {
  Vector2 size;
  Vector2 offset;
  float scale = 1;
  // The offset after the overhang clamp and before the pan limit; the controller logs it.
  Vector2 overhangOffset;
};

// Zooms about the centre point to the limited scale, adds the pan, and keeps the offset
// within the scaled canvas's overhang over the fitted one (and, with limitTranform, within
// its overhang over the screen). Non-finite offsets, pans and centres count as neutral
// (no offset, no pan, the screen centre); a NaN scale keeps the current one.
std::optional<CanvasTransform> CalculateCanvasTransform(const CanvasTransformRequest& request);

// The main texture offset and tiling that show a canvas through the full-screen quads: a
// screen point at normalised position p shows texture coordinate offset + p * tiling.
struct CanvasTextureTransform {
  Vector2 offset;
  Vector2 tiling;
};
std::optional<CanvasTextureTransform> CalculateCanvasTextureTransform(Vector2 canvasSize,
                                                                      Vector2 canvasOffset,
                                                                      Vector2 screenSize);

// The canvas fields of the scene controller that the conversions and targets read.
struct CanvasView {
  Vector2 ScreenSize;
  Vector2 OriginalCanvasSize;
  Vector2 currentCanvasOffset;
  float currentCanvasScale = 1;
  float CanvasMinScale = 1;
  float CanvasMaxScale = 1;
};

// A screen point (pixels, or 0..1 of the screen when isNormalizedPoint) to canvas
// coordinates: (0, 0) the canvas's bottom-left corner, (1, 1) its top-right; points off
// the canvas fall outside 0..1. Nothing (logged) for a point that is not finite, before or
// after mapping, or a degenerate canvas.
std::optional<Vector2> ScreenCoordsPointToNormalizedCanvasCoordsPoint(const CanvasView& view,
                                                                      Vector2 screenCoordsPoint,
                                                                      bool isNormalizedPoint);
// The inverse: canvas coordinates to screen pixels, or to 0..1 of the screen.
std::optional<Vector2> NormalizedCanvasCoordsPointToScreenCoordsPoint(const CanvasView& view,
                                                                      Vector2 canvasCoordsPoint,
                                                                      bool isNormalizedPoint);

}  // namespace VeskEditEngine::Message::CanvasMath
