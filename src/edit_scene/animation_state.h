#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "edit_scene/approximately.h"
#include "edit_scene/ease.h"
#include "platform/runtime/frame_time.h"

namespace VeskEditEngine::Common {

// One eased transition from StartState to EndState over Duration seconds of unscaled
// engine time. The owner fills the fields, sets Enable, and calls Advance once a frame;
// T needs T + T, T - T and T * float (float and the vector types qualify).
template <class T>
struct AnimationState {
  static inline Common::EasingFunction DefaultEasingFunction = Easing::OutCubic;

  bool Enable = false;
  float Duration = 0;  // seconds
  Common::EasingFunction EasingFunction = DefaultEasingFunction;
  // Seconds of unscaled engine time. Double, like the clock: a float would step in whole
  // milliseconds after a few hours of uptime and make late animations stutter.
  double StartTime = 0;
  T StartState{};
  T EndState{};
  std::function<void()> OnComplete;

  void Reset() {
    Duration = 0;
    Enable = false;
    StartTime = 0;
    EasingFunction = DefaultEasingFunction;
    StartState = T{};
    EndState = T{};
    OnComplete = nullptr;
  }

  // Runs the completion (when set), then resets. The completion may start a new
  // animation on this same state; the reset then comes first, so it survives.
  void Complete() {
    std::function<void()> done = std::move(OnComplete);
    Reset();
    if (done) done();
  }

  // Progress at `now`: 0 at StartTime, 1 from StartTime + Duration on. A zero, negative
  // or non-finite duration (an empty or bad host field) finishes at the first later
  // frame instead of dividing by zero or never ending.
  float Progress(double now) const {
    constexpr double kSmallestPositive = 1.401298e-45;
    const double duration = std::isfinite(Duration) && Duration > 0 ? Duration : 0;
    const double t = (now - StartTime) / std::max(duration, kSmallestPositive);
    if (std::isnan(t)) return 1;
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
  }

  // One frame at `now`: the eased value, or nothing while disabled. When the progress
  // reaches 1 the animation completes (OnComplete runs, Enable drops) before the value
  // is returned, so the caller applies the end state after the completion.
  std::optional<T> Advance(double now) {
    if (!Enable) return std::nullopt;
    const float t = Progress(now);
    const Common::EasingFunction ease = EasingFunction ? EasingFunction : DefaultEasingFunction;
    const float e = ease(t);
    T value = StartState + (EndState - StartState) * e;
    if (Approximately(t, 1)) Complete();
    return value;
  }

  // The same at the current engine frame's unscaled time.
  std::optional<T> Advance() { return Advance(vesk::Time::unscaledTime()); }
};

}  // namespace VeskEditEngine::Common
