/*
 * Computes where the canvas sits on the screen and converts between screen and canvas coordinates,
 * without keeping any state. Fitting a picture to the screen gives the canvas size at scale 1; a
 * transform turns that size, the current offset and a wanted scale into a new size and offset;
 * these become a texture offset and tiling, or the basis for mapping points. An offset runs from
 * the screen centre to the canvas centre in pixels, and the transform, texture and point functions
 * have to agree on that.
 */
#include "edit_scene/canvas_math.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "algorithms/extension_methold.h"
#include "platform/log/log.h"

namespace VeskEditEngine::Message::CanvasMath {
namespace {

using Common::ExtensionMethold::Vector2ToText;

std::string Text(Vector2 v) { return Vector2ToText(v); }

void Refuse(const char* what, const std::string& detail) {
  vesk::log::warning(std::string(what) + " refused: " + detail);
}

bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Rounds up to a whole number, then up to an even one. Stays in float: the sides can be
// far beyond the integer range when a host sends absurd sizes.
float RoundUpToEven(float v) {
  v = std::ceil(v);
  // 2.1 becomes 3 and then 4, while 4 stays 4. Infinity passes through: its remainder is NaN,
  // which differs from 0, and adding 1 leaves it infinite for the caller's test to catch.
  return std::fmod(v, 2.f) != 0 ? v + 1 : v;
}

// clamp with the low bound tested first: for a negative half (a canvas smaller than the
// fitted one) every value below |half| lands on +|half| and every other on -|half|.
float ClampLowFirst(float v, float low, float high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

}  // namespace

bool IsUsableSize(Vector2 size) { return IsFinite(size) && size.x > 0 && size.y > 0; }

std::optional<Vector2> CalculateCanvasBestFitSize(Vector2 textureSize, Vector2 screenSize) {
  if (!IsUsableSize(textureSize) || !IsUsableSize(screenSize)) {
    Refuse("CalculateCanvasBestFitSize", "picture size " + Text(textureSize) + " and screen size " +
                                             Text(screenSize) + " must be positive");
    return std::nullopt;
  }
  const float r = textureSize.x / textureSize.y;
  // A picture relatively narrower than the screen fills its height, any other fills its width. On
  // a 1080 x 1920 screen (ratio 0.5625) a 1000 x 2000 picture has ratio 0.5 and becomes 960 x
  // 1920; a 3000 x 4000 one has ratio 0.75 and becomes 1080 x 1440.
  const Vector2 fitted = r < screenSize.x / screenSize.y ? Vector2{r * screenSize.y, screenSize.y}
                                                         : Vector2{screenSize.x, (1 / r) * screenSize.x};
  const Vector2 even{RoundUpToEven(fitted.x), RoundUpToEven(fitted.y)};
  // A positive side rounds up to at least 2, so this fails only when the ratio or a product above
  // left the float range and became 0 or infinite.
  if (!IsUsableSize(even)) {
    Refuse("CalculateCanvasBestFitSize", "picture size " + Text(textureSize) +
                                             " is too narrow to show on screen size " + Text(screenSize));
    return std::nullopt;
  }
  return even;
}

std::optional<CameraViewPort> CalculateCameraViewPort(Vector2 origTextureSize, Vector2 screenSize) {
  const std::optional<Vector2> fitted = CalculateCanvasBestFitSize(origTextureSize, screenSize);
  if (!fitted) return std::nullopt;
  CameraViewPort v;
  v.ScreenSize = screenSize;
  v.OriginalTextureSize = origTextureSize;
  v.OriginalCanvasSize = *fitted;
  // Half the height, because the size counts from the centre to the top edge: a screen 1920 pixels
  // high gives 960.
  v.mainOrthographicSize = screenSize.y * 0.5f;
  v.mainAspect = screenSize.x / screenSize.y;
  v.extensionOrthographicSize = origTextureSize.y * 0.5f;
  v.extensionAspect = origTextureSize.x / origTextureSize.y;
  v.backgroundLocalScale = {screenSize.x, screenSize.y, 1};
  v.backgroundLocalPosition = {0, 0, static_cast<float>(kBackgroundLocalPositionZ)};
  return v;
}

std::optional<CanvasTransform> CalculateCanvasTransform(const CanvasTransformRequest& q) {
  if (!IsUsableSize(q.canvasOrigSize) || !IsUsableSize(q.screenSize)) {
    Refuse("CalculateCanvasTransform", "canvas size " + Text(q.canvasOrigSize) + " and screen size " +
                                           Text(q.screenSize) + " must be positive");
    return std::nullopt;
  }
  const bool currentScaleUsable = std::isfinite(q.canvasCurrentScale) && q.canvasCurrentScale > 0;

  // Max before min, as comparisons: a NaN wanted scale falls to minScale; NaN limits give
  // NaN, which keeps the current scale.
  float s = q.canvasDeltaScale > q.minScale ? q.canvasDeltaScale : q.minScale;
  s = q.maxScale < s ? q.maxScale : s;
  if (std::isnan(s)) s = currentScaleUsable ? q.canvasCurrentScale : 1;
  s = std::clamp(s, kMinimumCanvasScale, kMaximumCanvasScale);

  const Vector2 screenCentre = q.screenSize * 0.5f;
  const Vector2 centre = IsFinite(q.canvasCenterPoint) ? q.canvasCenterPoint : screenCentre;
  const Vector2 offset = IsFinite(q.canvasCurrentOffset) ? q.canvasCurrentOffset : Vector2{};
  const float panX = std::isfinite(q.canvasDeltaOffsetX) ? q.canvasDeltaOffsetX : 0;
  const float panY = std::isfinite(q.canvasDeltaOffsetY) ? q.canvasDeltaOffsetY : 0;

  const Vector2 c = centre - screenCentre;
  // Scaling the distance from the zoom centre to the canvas centre keeps the picture point under
  // the zoom centre in place. With fitted and screen width 1000, zoom centre at x 750, offset 0
  // and scale going from 1 to 2, c.x is 250, r.x is -500 and the new offset is -250. The point was
  // 250 right of the canvas centre and is now 500 right of it, still at 750 on screen.
  const Vector2 r = (offset - c) * (currentScaleUsable ? s / q.canvasCurrentScale : 1.f);
  const Vector2 size = q.canvasOrigSize * s;
  // How far the scaled canvas reaches past the fitted one on each side: a fitted width of 1000
  // gives 500 at scale 2, and 0 at scale 1, which forces the offset to 0.
  const Vector2 half = (size - q.canvasOrigSize) * 0.5f;
  float x = ClampLowFirst(c.x + r.x + panX, -half.x, half.x);
  float y = ClampLowFirst(c.y + r.y + panY, -half.y, half.y);
  // Only inf - inf gets here as NaN; the centre is the neutral answer.
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;

  CanvasTransform result{size, {x, y}, s, {x, y}};
  if (q.limitTranform) {
    // From scale 1 upwards this is half of scaled size minus screen size; below 1 it stays at the
    // fitted size. A 1000 x 500 canvas at scale 3 on a 1000 x 2000 screen overhangs by 1000 in x
    // and -250 in y; the negative value becomes 0 and centres that axis.
    const Vector2 overhang = (q.canvasOrigSize * std::max(0.f, s - 1) + q.canvasOrigSize - q.screenSize) * 0.5f;
    const Vector2 m{std::max(0.f, overhang.x), std::max(0.f, overhang.y)};
    result.offset = {std::max(-m.x, std::min(x, m.x)), std::max(-m.y, std::min(y, m.y))};
  }
  return result;
}

std::optional<CanvasTextureTransform> CalculateCanvasTextureTransform(Vector2 canvasSize, Vector2 canvasOffset,
                                                                      Vector2 screenSize) {
  if (!IsUsableSize(canvasSize) || !IsUsableSize(screenSize) || !IsFinite(canvasOffset)) {
    Refuse("CalculateCanvasTextureTransform", "canvas size " + Text(canvasSize) + ", offset " +
                                                  Text(canvasOffset) + ", screen size " + Text(screenSize));
    return std::nullopt;
  }
  // Where the screen's bottom-left corner falls on the canvas, as a fraction. Canvas width 2000,
  // screen width 1000 and offset 200 give 0.25 - 0.1 = 0.15, and with a tiling of 0.5 the screen
  // shows 0.15 to 0.65 of the canvas.
  const Vector2 offset{(canvasSize.x - screenSize.x) / canvasSize.x * 0.5f - canvasOffset.x / canvasSize.x,
                       (canvasSize.y - screenSize.y) / canvasSize.y * 0.5f - canvasOffset.y / canvasSize.y};
  const Vector2 tiling{screenSize.x / canvasSize.x, screenSize.y / canvasSize.y};
  return CanvasTextureTransform{offset, tiling};
}

namespace {

// The shown canvas size, or nothing (logged) when the view cannot map points.
std::optional<Vector2> ShownCanvas(const CanvasView& view, Vector2 point, const char* what) {
  const Vector2 canvas = view.OriginalCanvasSize * view.currentCanvasScale;
  if (!IsUsableSize(canvas) || !IsUsableSize(view.ScreenSize) || !IsFinite(view.currentCanvasOffset) ||
      !IsFinite(point)) {
    Refuse(what, "point " + Text(point) + " on canvas " + Text(canvas) + " at offset " +
                     Text(view.currentCanvasOffset) + ", screen size " + Text(view.ScreenSize));
    return std::nullopt;
  }
  return canvas;
}

// A mapped point, or nothing (logged) when a huge but finite input overflowed on the way.
std::optional<Vector2> Mapped(Vector2 result, Vector2 point, const char* what) {
  if (IsFinite(result)) return result;
  Refuse(what, "point " + Text(point) + " lies beyond the float range once mapped");
  return std::nullopt;
}

}  // namespace

std::optional<Vector2> ScreenCoordsPointToNormalizedCanvasCoordsPoint(const CanvasView& view, Vector2 p,
                                                                      bool isNormalizedPoint) {
  const char* what = "ScreenCoordsPointToNormalizedCanvasCoordsPoint";
  const std::optional<Vector2> canvas = ShownCanvas(view, p, what);
  if (!canvas) return std::nullopt;
  const Vector2 screen = isNormalizedPoint ? Vector2{p.x * view.ScreenSize.x, p.y * view.ScreenSize.y} : p;
  // For canvas width 2000, screen width 1000 and offset 200, screen x 500 gives 500 - 500 - 200 +
  // 1000 = 800, and 800 / 2000 = 0.4. The quads show the same there: 0.15 + 0.5 * 0.5.
  const Vector2 fromCorner = screen - view.ScreenSize * 0.5f - view.currentCanvasOffset + *canvas * 0.5f;
  return Mapped({fromCorner.x / canvas->x, fromCorner.y / canvas->y}, p, what);
}

std::optional<Vector2> NormalizedCanvasCoordsPointToScreenCoordsPoint(const CanvasView& view, Vector2 p,
                                                                      bool isNormalizedPoint) {
  const char* what = "NormalizedCanvasCoordsPointToScreenCoordsPoint";
  const std::optional<Vector2> canvas = ShownCanvas(view, p, what);
  if (!canvas) return std::nullopt;
  // The same steps reversed: 0.4 * 2000 + 500 + 200 - 1000 = 500.
  const Vector2 screen =
      Vector2{p.x * canvas->x, p.y * canvas->y} + view.ScreenSize * 0.5f + view.currentCanvasOffset - *canvas * 0.5f;
  if (!isNormalizedPoint) return Mapped(screen, p, what);
  return Mapped({screen.x / view.ScreenSize.x, screen.y / view.ScreenSize.y}, p, what);
}

}  // namespace VeskEditEngine::Message::CanvasMath
