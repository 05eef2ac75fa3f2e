#pragma once

#include <cstdint>

namespace VeskEditEngine::IDPhoto {

// Which stage a strength value is meant for (SetStrengthWithMode).
enum class IDPhotoType : int32_t { None = 0, BG = 1, SoftSkin = 2, Makeup = 3, Deformation = 4 };

}  // namespace VeskEditEngine::IDPhoto
