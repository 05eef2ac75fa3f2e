/*
 * The brush's images are read from its folder on the first request and held by the item, which
 * hands out a reference to its own list. Cleanup empties that list and the file names, so later
 * requests load nothing.
 */
#include "brush/brush_source_item.h"

#include "algorithms/extension_methold.h"
#include "history/texture_files.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::Brush {

// Defined here because the header only forward-declares Texture2D, and destroying the unique_ptrs
// needs the full type.
BrushSourceItem::BrushSourceItem() = default;
BrushSourceItem::~BrushSourceItem() = default;

const std::vector<std::unique_ptr<vesk::Texture2D>>& BrushSourceItem::SourceTexture() {
  // Loaded images double as the "already loaded" mark; if no file could be loaded, the next call
  // tries them all again.
  if (!_sourceTexture.empty() || ResourceChildPath.empty()) return _sourceTexture;
  for (size_t i = 0; i < ResourceChildPath.size(); ++i) {
    std::unique_ptr<vesk::Texture2D> image = Common::TextureFiles::ImagePathToTexture2D(
        ResourceFolderPath + "/" + ResourceChildPath[i], vesk::TextureWrapMode::Clamp, vesk::FilterMode::Bilinear);
    if (!image) continue;  // its blend mode goes with it, keeping the two lists paired
    // With images a, b, c, modes 1, 2, 3 and b missing, the lists end up as a, c and 1, 3. Images
    // past the end of the mode list get no mode.
    if (i < ResourceChildBlendMode.size()) {
      SourceTextureBlendMode.push_back(
          Common::VeskEditBlendMode(Common::ExtensionMethold::intValue(ResourceChildBlendMode[i])));
    }
    _sourceTexture.push_back(std::move(image));
  }
  return _sourceTexture;
}

void BrushSourceItem::Cleanup() {
  _sourceTexture.clear();
  ResourceChildPath.clear();
  SourceTextureBlendMode.clear();
  ResourceFolderPath.clear();
}

}  // namespace VeskEditEngine::Brush
