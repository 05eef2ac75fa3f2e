#pragma once

#include <memory>
#include <string_view>

#include "platform/math/vector.h"
#include "platform/runtime/task.h"

namespace vesk {
class RenderTexture;
}

namespace VeskEditEngine::Message {

struct EditSceneParts;

// The magnifier: the magnifier camera renders the canvas around the touch point into a
// small target whose texture id the host draws in a loupe of its own.
class Magnifier {
 public:
  // Largest side of the magnifier's target, in pixels.
  static constexpr int kMaxMagnifierTextureSide = 4096;

  explicit Magnifier(EditSceneParts& parts);
  ~Magnifier();
  Magnifier(const Magnifier&) = delete;
  Magnifier& operator=(const Magnifier&) = delete;

  // Host messages.
  void RequestMagnifierTexture(std::string_view magnifierInfo);
  void UpdateMagnifierRenderCameraFocusPoint(std::string_view v);

  // Moves the camera to a point of the on-screen world, while the magnifier is on.
  void UpdateMagnifierRenderCameraIfNeeded(vesk::Vector2 focusPoint);
  // Where the magnifier camera stands to look at a screen point (pixels from the bottom
  // left): the on-screen world has its origin at the screen centre.
  vesk::Vector2 MagnifierFocusFromScreenPoint(vesk::Vector2 screenPoint) const;
  // Camera back home and off, target gone.
  void Release();

  vesk::RenderTexture* magnifierRenderTexture() const { return magnifierRenderTexture_.get(); }
  vesk::Vector2 magnifierTextureSize() const { return magnifierTextureSize_; }
  vesk::Vector2 magnifierCameraOrigOrthographicSize() const { return magnifierCameraOrigOrthographicSize_; }

 private:
  vesk::Task ExcuteTavoMagnifierTexturePrepared();
  vesk::Task ExcuteTavoMagnifierChangedAndroid();

  EditSceneParts& parts_;
  std::unique_ptr<vesk::RenderTexture> magnifierRenderTexture_;
  vesk::Vector2 magnifierTextureSize_;
  vesk::Vector2 magnifierCameraOrigOrthographicSize_;
};

}  // namespace VeskEditEngine::Message
