#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/math/vector.h"

namespace vesk {
class Camera;
class Material;
class Mesh;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine {
class VeskFaceFeature;
}

namespace VeskEditEngine::Common {

// What every edit component offers the scene controller. Touch phases are the host's
// codes: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
class IEditComponentControl {
 public:
  // Receives the material that draws the component's result on the canvas, or null.
  using PreparedCallback = std::function<void(vesk::Material*)>;

  virtual ~IEditComponentControl() = default;

  // Once after the component's template has been loaded. `orgTexture` is the working
  // image (owned by the controller), `mainCamera` the off-screen picture camera; the two
  // sizes are the fitted canvas and the screen. The two spans are valid during the call:
  // a component copies what it keeps (the records and meshes live until the next face
  // detection, which releases the component first). The component calls `completed` once.
  virtual void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
                       vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
                       std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) = 0;
  // A single-touch point in normalised canvas coordinates; true when consumed.
  virtual bool OnTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) = 0;
  virtual void OnTouchPhaseChanged(int32_t touchPhase) = 0;
  // True when the component applies the view transform to its own output.
  virtual bool OnViewPortChanged(vesk::Vector2 offset, vesk::Vector2 tiling, float scale, float minScale,
                                 float maxScale, bool excuteFromAnimation) = 0;
  // True when the component drew the final picture into `destTexture` (the working image's
  // size, which the component may change).
  virtual bool OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) = 0;
  virtual void Cleanup(bool fullyCleanup) = 0;
};

}  // namespace VeskEditEngine::Common
