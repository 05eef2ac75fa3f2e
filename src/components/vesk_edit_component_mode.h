#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VeskEditEngine::Message {

// Which edit component is loaded. The values travel to the host (main history channels,
// "tavoEditComponentPrepared") and so are fixed.
// KalBrush loads the free-brush component.
enum class VeskEditComponentMode : int32_t { None = -1, Normal = 0, IDPhoto = 1, KalBrush = 2 };

// "None", "Normal", "IDPhoto", "KalBrush"; another value gives its number.
std::string VeskEditComponentModeName(VeskEditComponentMode mode);

// The component template's resource path of a mode; empty for None and unknown values.
std::string_view VeskEditComponentModeToPrefabPath(VeskEditComponentMode mode);

}  // namespace VeskEditEngine::Message
