/*
 * Keeps one size per brush mode, independent of zoom, and hands the sizes out rescaled when the
 * canvas scale has changed since the last handout. Storing and taking are linked by
 * lastBrushUpdatedScale: storing a size or clearing sets it to 0, and a take that returns sizes
 * sets it to the scale used, so repeated takes at one scale return nothing.
 */
#include "edit_scene/brush_size_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "algorithms/extension_methold.h"
#include "edit_scene/approximately.h"
#include "platform/log/log.h"

namespace VeskEditEngine::Message {
namespace {

using Common::ExtensionMethold::floatToStringValue;

}  // namespace

bool BrushSizeMap::SetOriginalSize(int32_t brushMode, float size, float screenWidth, float originalCanvasWidth) {
  // With size 20, a screen 1080 wide and a fitted canvas 540 wide this is 40; a take at canvas
  // scale 2 then gives 20. A zero canvas width yields infinity or NaN here, which the test below
  // rejects before anything is stored.
  const float original = size * screenWidth / originalCanvasWidth;
  if (!std::isfinite(size) || size < 0 || !std::isfinite(screenWidth) || screenWidth <= 0 ||
      !std::isfinite(originalCanvasWidth) || originalCanvasWidth <= 0 || !std::isfinite(original)) {
    vesk::log::warning("Brush size " + floatToStringValue(size) + " for brush mode " + std::to_string(brushMode) +
                       " refused: it needs a finite size of at least 0, a screen width (" +
                       floatToStringValue(screenWidth) + ") and a fitted canvas width (" +
                       floatToStringValue(originalCanvasWidth) + ")");
    return false;
  }
  lastBrushUpdatedScale = 0;
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == brushMode; });
  if (found != entries_.end()) {
    found->second = original;
  } else {
    entries_.emplace_back(brushMode, original);
  }
  return true;
}

std::vector<BrushSizeMap::Entry> BrushSizeMap::TakeSizesToPush(float currentCanvasScale) {
  // NaN equals nothing in Approximately, so with entries present a NaN scale gets past this line
  // and reaches the warning.
  if (entries_.empty() || Common::Approximately(lastBrushUpdatedScale, currentCanvasScale)) return {};
  if (!std::isfinite(currentCanvasScale) || currentCanvasScale <= 0) {
    vesk::log::warning("Brush sizes not updated: the canvas scale " + floatToStringValue(currentCanvasScale) +
                       " is not a positive number");
    return {};
  }
  lastBrushUpdatedScale = currentCanvasScale;
  std::vector<Entry> sizes;
  sizes.reserve(entries_.size());
  for (const auto& [mode, size] : entries_) sizes.emplace_back(mode, (1 / currentCanvasScale) * size);
  return sizes;
}

void BrushSizeMap::Clear() {
  entries_.clear();
  lastBrushUpdatedScale = 0;
}

std::optional<float> BrushSizeMap::OriginalSize(int32_t brushMode) const {
  for (const auto& [mode, size] : entries_) {
    if (mode == brushMode) return size;
  }
  return std::nullopt;
}

}  // namespace VeskEditEngine::Message
