/*
 * Keeps one process-wide atomic counter per object kind, raised by constructors and lowered by
 * destructors on whichever thread they run.
 */
#include "platform/graphics/live_objects.h"

#include <array>
#include <atomic>

namespace vesk {
namespace {
std::array<std::atomic<int>, 5> counts{};
}

GraphicsLiveCounts GraphicsLiveObjects() {
  // The order of LiveKind must match the fields of GraphicsLiveCounts, as both are matched by
  // position.
  return {counts[0].load(), counts[1].load(), counts[2].load(), counts[3].load(), counts[4].load()};
}

void detail::CountLive(LiveKind kind, int delta) { counts[static_cast<size_t>(kind)] += delta; }

}  // namespace vesk
