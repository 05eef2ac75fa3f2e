#pragma once

#include <chrono>

#include "platform/graphics/graphics.h"

// Wall-clock timing of GPU work for the benchmarks: each measured call is finished on the
// GPU before the clock stops.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Seconds of one call, finished on the GPU.
template <class F>
double Finished(F&& f) {
  const auto start = Clock::now();
  f();
  vesk::Graphics::Finish();
  return Seconds(start, Clock::now());
}

}  // namespace bench
