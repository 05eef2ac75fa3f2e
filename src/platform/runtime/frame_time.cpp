/*
 * Advances an engine's clock from the times its host supplies, and gives static access to the
 * clock of the runtime current on the calling thread. Readers fall back to default values without
 * a runtime, whereas setters log and change nothing.
 */
#include "platform/runtime/frame_time.h"

#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace vesk {
namespace {

const TimeState& current() {
  static const TimeState defaults;
  const Runtime* runtime = Runtime::Current();
  return runtime ? runtime->time() : defaults;
}

}  // namespace

void TimeState::BeginFrame(double now) {
  double delta = 0;
  // The first frame may start at any finite time, since there is no earlier one to compare with.
  if (!std::isfinite(now) || (frameCount > 0 && now < unscaledTime)) {
    log::warning("Frame time " + std::to_string(now) + " is invalid or earlier than the previous frame time " +
                 std::to_string(unscaledTime) + "; the previous time is kept");
    now = frameCount > 0 ? unscaledTime : 0;
  } else if (frameCount > 0) {
    delta = now - unscaledTime;
  }
  unscaledTime = now;
  unscaledDeltaTime = static_cast<float>(delta);
  // With timeScale 2, going from 10.0 to 10.5 gives an unscaled delta of 0.5, and both deltaTime
  // and the growth of `time` are 1.0.
  deltaTime = unscaledDeltaTime * timeScale;
  time += deltaTime;
  // Counted last, because the tests above read frameCount > 0 as "a previous frame exists".
  ++frameCount;
}

double Time::unscaledTime() { return current().unscaledTime; }
double Time::time() { return current().time; }
float Time::unscaledDeltaTime() { return current().unscaledDeltaTime; }
float Time::deltaTime() { return current().deltaTime; }
float Time::timeScale() { return current().timeScale; }
uint64_t Time::frameCount() { return current().frameCount; }
int Time::targetFrameRate() { return current().targetFrameRate; }

void Time::SetTargetFrameRate(int framesPerSecond) {
  Runtime* runtime = Runtime::Current();
  if (!runtime) {
    log::error("Time::SetTargetFrameRate outside a running engine; ignored");
    return;
  }
  // -1 (or any value below 1) asks for the platform's default pace.
  runtime->time().targetFrameRate = framesPerSecond < 1 ? -1 : framesPerSecond;
}

void Time::SetTimeScale(float scale) {
  Runtime* runtime = Runtime::Current();
  // NaN needs the isfinite test, as it would pass `scale < 0`.
  if (!runtime || !std::isfinite(scale) || scale < 0) {
    log::error("Time::SetTimeScale(" + std::to_string(scale) +
               ") needs a running engine and a finite scale of at least 0; ignored");
    return;
  }
  runtime->time().timeScale = scale;
}

}  // namespace vesk
