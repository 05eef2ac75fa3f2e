#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace vesk {
class RenderTexture;
}

namespace VeskEditEngine::IDPhoto {

// The ID-photo operations that the scene controller forwards from host messages.
class InterfaceIDPhotoController {
 public:
  virtual ~InterfaceIDPhotoController() = default;

  virtual void SetRenderingParams(const std::string& args) = 0;
  // `type` is an IDPhotoType value.
  virtual void SetStrengthWithMode(int32_t type, const std::string& name, float strength, bool isSingleClick) = 0;
  virtual void CancelStyleMakeup() = 0;
  // The person mask as a host GPU texture ...
  virtual void SetBackgroundMaskTexture(int32_t tid, int32_t width, int32_t height, int32_t enhanceOperatorSize) = 0;
  // ... or as an image file.
  virtual void SetBackgroundMaskTexture(const std::string& path, int32_t width, int32_t height,
                                        int32_t enhanceOperatorSize) = 0;
  virtual void SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex) = 0;
  virtual void SetChangeBackground(int32_t mode, vesk::Color color1, vesk::Color color2) = 0;
  // `callback` may be empty.
  virtual void ChangeMakeup(const std::string& makeupArgs, std::function<void()> callback) = 0;
  virtual void CancleSticker() = 0;
  virtual void UpdateStickerTransformation(const std::string& path, vesk::Vector2 normalizePos, float rotateAngle,
                                           float scale) = 0;
  virtual void ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep) = 0;
  // `v1` in normalised canvas coordinates; `touchPhase` a host touch phase code.
  virtual void OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) = 0;
  virtual void RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) = 0;
  virtual void ResetToPreviewTexture(const std::string& args) = 0;
  virtual void ShowBrushMask(bool isShow) = 0;
  virtual void ClearBrush() = 0;
};

}  // namespace VeskEditEngine::IDPhoto
