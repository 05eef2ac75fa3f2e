#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VeskEditEngine::Message {

// Which edit component is loaded. The values travel to the host (main history channels,
// "tavoEditComponentPrepared") and so are fixed.
enum class VeskEditComponentMode : int32_t { None = -1, Normal = 0, IDPhoto = 1 };

// "None", "Normal", "IDPhoto"; another value gives its number.
std::string VeskEditComponentModeName(VeskEditComponentMode mode);

// The component template's resource path of a mode; empty for None and unknown values.
std::string_view VeskEditComponentModeToPrefabPath(VeskEditComponentMode mode);

}  // namespace VeskEditEngine::Message
