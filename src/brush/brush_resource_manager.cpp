/*
 * The parameter text is cut at '|' into entries and each entry at '=' into key and value, which
 * Apply converts and stores in a fresh item. Fields without a usable entry keep the defaults of
 * BrushSourceItem. Text values are copied, so the item does not depend on the parameter text
 * afterwards.
 */
#include "brush/brush_resource_manager.h"

#include <optional>
#include <string>
#include <vector>

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"

namespace VeskEditEngine::Brush {
namespace EM = Common::ExtensionMethold;
namespace {

// Empty pieces are kept, so that "a,,b" gives three entries and image names and blend modes still
// match by position.
std::vector<std::string> CommaList(std::string_view value) {
  std::vector<std::string> pieces;
  for (std::string_view piece : Common::TextPieces(value, ',')) pieces.emplace_back(piece);
  return pieces;
}

// Only the number 1 switches a flag on; 0 and 2 both switch it off.
bool Flag(std::string_view value) { return EM::intValue(value) == 1; }

// Enum numbers are cast as they are, so brushSourceType=103 becomes Kal_GrowLine. A key that
// matches no branch changes nothing.
void Apply(BrushSourceItem& item, std::string_view key, std::string_view value) {
  if (key == "brushSourceType") item.BrushSourceType = BrushType(EM::intValue(value));
  else if (key == "brushBlendMode") item.BrushBlendMode = Common::VeskEditBlendMode(EM::intValue(value));
  else if (key == "brushSizeCalculateMode") item.BrushSizeCalculateMode = KalBrushSizeCalculateMode(EM::intValue(value));
  else if (key == "brushColor") item.BrushColor = EM::ColorValue(value);
  else if (key == "brushDefaultEffectIntensity") item.BrushDefaultEffectIntensity = EM::floatValue(value);
  else if (key == "resourceFolderPath") item.ResourceFolderPath = value;
  else if (key == "resourceChildPath") item.ResourceChildPath = CommaList(value);
  else if (key == "resourceChildBlendMode") item.ResourceChildBlendMode = CommaList(value);
  else if (key == "sourceID") item.sourceID = value;
  else if (key == "brushDisplaySizeRatio") item.BrushDisplaySizeRatio = EM::floatValue(value);
  else if (key == "brushSizeRatio") item.BrushSizeRatio = EM::floatValue(value);
  else if (key == "paintIntervalRatio") item.PaintIntervalRatio = EM::floatValue(value);
  else if (key == "autoAdjustPaintInterval") item.AutoAdjustPaintInterval = Flag(value);
  else if (key == "enableRandomSpriteIndex") item.EnableRandomSpriteIndex = Flag(value);
  else if (key == "enableRotate") item.EnableRotate = Flag(value);
}

}  // namespace

BrushResourceManager& BrushResourceManager::Instance() {
  static BrushResourceManager instance;
  return instance;
}

std::unique_ptr<BrushSourceItem> BrushResourceManager::GetBrushSourceWithBrushPara(std::string_view para) const {
  if (para.empty()) return nullptr;
  auto item = std::make_unique<BrushSourceItem>();
  for (std::string_view entry : Common::TextPieces(para, '|')) {
    const Common::TextPieces pieces(entry, '=');
    // find(0) has a result even for an empty entry, which counts as one empty piece, so only
    // `value` needs a presence check before use.
    const std::optional<std::string_view> key = pieces.find(0), value = pieces.find(1);
    // A skipped entry leaves an earlier value standing: "brushSizeRatio=2|brushSizeRatio=" keeps
    // 2.
    if (!value || key->empty() || value->empty()) continue;
    Apply(*item, *key, *value);
  }
  return item;
}

}  // namespace VeskEditEngine::Brush
