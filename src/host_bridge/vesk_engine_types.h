#pragma once

#include <cstdint>

namespace VeskEditEngine {

// How capable the device is, as the host reports it; the scene controller stores it.
enum class VeskDevicePerformanceLevel : int32_t { High = 0, Normal = 1, Low = 2 };

// A label of the engine kind; nothing depends on it.
enum class VeskEngineMode : int32_t { None = 0, EditEngine = 2 };

}  // namespace VeskEditEngine
