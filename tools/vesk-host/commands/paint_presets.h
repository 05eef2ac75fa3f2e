#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk::host {

// One ready brush per brush family, as SetBrush texts. Image folders are the example
// brushes made by tools/brushes (examples/brushes/ in the source tree).
struct PaintPreset {
  std::string name;
  std::string brush;
};

const std::vector<PaintPreset>& PaintPresets();
// The brush text of a preset name; nothing for any other text.
std::optional<std::string> PaintPresetBrush(const std::string& name);

}  // namespace vesk::host
