#pragma once

#include <functional>

namespace VeskEditEngine {

// How the engine is being run, set by the engine when it is created.
struct EngineEnvironment {
  // Running without a host (desktop editing and samples): the host calls marked for it
  // send nothing, and the engine launches as soon as its controller starts.
  static inline bool isDesktopEditor = false;

  // The frame rate the engine asked for; 0 until asked. The runtime reads it, or
  // listens through targetFrameRateChanged.
  static inline int targetFrameRate = 0;
  static inline std::function<void(int)> targetFrameRateChanged;

  static void SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate = framesPerSecond;
    if (targetFrameRateChanged) targetFrameRateChanged(framesPerSecond);
  }
};

}  // namespace VeskEditEngine
