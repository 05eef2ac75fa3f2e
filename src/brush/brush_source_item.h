#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brush/brush_vocabulary.h"
#include "platform/math/color.h"

namespace vesk {
class Texture2D;
}

namespace VeskEditEngine::Brush {

// One brush as the host described it in its parameter text (BrushResourceManager), with
// the images of its folder loaded on first use. Which fields matter depends on the type.
class BrushSourceItem {
 public:
  BrushSourceItem();
  ~BrushSourceItem();
  BrushSourceItem(const BrushSourceItem&) = delete;
  BrushSourceItem& operator=(const BrushSourceItem&) = delete;

  BrushType BrushSourceType = BrushType::None;
  Common::VeskEditBlendMode BrushBlendMode = Common::VeskEditBlendMode::Normal;
  KalBrushSizeCalculateMode BrushSizeCalculateMode = KalBrushSizeCalculateMode::Auto;
  vesk::Color BrushColor = vesk::Color::white();
  float BrushDefaultEffectIntensity = 1;
  std::string ResourceFolderPath;               // also the brush's identity
  std::vector<std::string> ResourceChildPath;   // image names inside the folder, in stamp order
  std::vector<std::string> ResourceChildBlendMode;  // one blend mode number per image, as text
  std::vector<Common::VeskEditBlendMode> SourceTextureBlendMode;  // of each loaded image
  std::string sourceID;
  float BrushDisplaySizeRatio = 1;
  float BrushSizeRatio = 1;
  float PaintIntervalRatio = 0.25f;
  bool AutoAdjustPaintInterval = false;
  bool EnableRandomSpriteIndex = false;
  bool EnableRotate = true;

  const std::string& Key() const { return ResourceFolderPath; }

  // The images, loaded the first time; files that are missing or do not decode are
  // skipped together with their blend mode. Empty until at least one image loads.
  const std::vector<std::unique_ptr<vesk::Texture2D>>& SourceTexture();
  // Destroys the images and forgets the folder and its file lists.
  void Cleanup();

 private:
  std::vector<std::unique_ptr<vesk::Texture2D>> _sourceTexture;
};

}  // namespace VeskEditEngine::Brush
