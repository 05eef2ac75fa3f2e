#include "platform/graphics/live_objects.h"

#include <array>
#include <atomic>

#include "platform/graphics/graphics_state.h"

namespace vesk {
namespace {
// Over every graphics state of the process.
std::array<std::atomic<int>, 5> counts{};
}  // namespace

GraphicsLiveCounts GraphicsLiveObjects() {
  return {counts[0].load(), counts[1].load(), counts[2].load(), counts[3].load(), counts[4].load()};
}

GraphicsLiveCounts GraphicsLiveObjects(const GraphicsState& state) {
  const auto& n = state.liveByKind;
  return {n[0], n[1], n[2], n[3], n[4]};
}

void detail::CountLive(LiveKind kind, int delta) {
  counts[static_cast<size_t>(kind)] += delta;
  GraphicsState::Current().liveByKind[static_cast<size_t>(kind)] += delta;
}

}  // namespace vesk
