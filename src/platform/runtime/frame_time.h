#pragma once

#include <cstdint>

namespace vesk {

// The clock of one engine instance. The host (or a test) hands over the unscaled time of
// every frame; nothing here reads a system clock, so runs are reproducible.
struct TimeState {
  double unscaledTime = 0;      // seconds, as given for the current frame
  double time = 0;              // seconds, the sum of the scaled deltas
  float unscaledDeltaTime = 0;  // seconds since the previous frame; 0 on the first
  float deltaTime = 0;          // unscaledDeltaTime * timeScale
  float timeScale = 1;
  uint64_t frameCount = 0;      // frames begun so far: 1 during the first frame
  int targetFrameRate = -1;     // stored for the host's render loop; -1: platform default

  // Starts a frame at `unscaledTime`. A time that is not finite, or earlier than the
  // previous frame's, is logged and replaced by the previous time (delta 0), so a host
  // clock glitch never runs animations backwards.
  void BeginFrame(double unscaledTime);
};

// Static-style access to the clock of the engine running on this thread (see
// Runtime::Current). Without a current engine the readers return the defaults above.
class Time {
 public:
  static double unscaledTime();
  static double time();
  static float unscaledDeltaTime();
  static float deltaTime();
  static float timeScale();
  static uint64_t frameCount();
  static int targetFrameRate();

  // Ignored, with a log line, when no engine is current or the value is invalid.
  static void SetTargetFrameRate(int framesPerSecond);
  static void SetTimeScale(float scale);
};

}  // namespace vesk
