#pragma once

#include <memory>
#include <string_view>

#include "brush/brush_source_item.h"

namespace VeskEditEngine::Brush {

// Turns the host's brush parameter text into a brush description:
//
//   key=value|key=value|...
//
// Entries are applied in order (a later key wins); an entry without "=", with an empty key
// or an empty value, or with a key not listed here is skipped; a value ends at the next
// "=". Numbers use the host grammars (ExtensionMethold); a number or colour that breaks
// them raises Common::ParseError and no item comes back.
class BrushResourceManager {
 public:
  // The shared manager; main thread only.
  static BrushResourceManager& Instance();

  // A new item for every call; nothing for empty text. The manager keeps nothing.
  std::unique_ptr<BrushSourceItem> GetBrushSourceWithBrushPara(std::string_view para) const;

 private:
  BrushResourceManager() = default;
};

}  // namespace VeskEditEngine::Brush
