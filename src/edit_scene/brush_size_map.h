#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace VeskEditEngine::Message {

// Brush sizes that the host gives in screen terms, kept per brush mode at canvas scale 1,
// so that a brush keeps its size on screen while the canvas zooms. Entries keep the order
// in which their modes were first set; setting a mode again replaces its size in place.
class BrushSizeMap {
 public:
  using Entry = std::pair<int32_t, float>;  // brush mode, size at canvas scale 1

  // The canvas scale at the last push; 0 forces the next push.
  float lastBrushUpdatedScale = 0;

  // Stores `size` (screen pixels) for `brushMode` as size * screenWidth / originalCanvasWidth
  // and forces the next push. Refused (logged, nothing changes) for a size that is not a
  // finite number of at least 0, or before the canvas has a width.
  bool SetOriginalSize(int32_t brushMode, float size, float screenWidth, float originalCanvasWidth);

  // The sizes to push at `currentCanvasScale`, in entry order, each divided by the scale;
  // empty when there is nothing to push: no entries, the scale approximately the one of
  // the last push, or a scale that is not a positive number (logged). A non-empty result
  // records the scale as pushed.
  std::vector<Entry> TakeSizesToPush(float currentCanvasScale);

  // Empties the map and forces the next push.
  void Clear();

  const std::vector<Entry>& entries() const { return entries_; }
  std::optional<float> OriginalSize(int32_t brushMode) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace VeskEditEngine::Message
