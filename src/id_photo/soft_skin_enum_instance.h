#pragma once

#include <string_view>

#include "id_photo/soft_skin_enum.h"

namespace VeskEditEngine::IDPhoto {

// Host words for the retouching settings, and the shader property each setting drives.
class SoftSkinEnumInstance {
 public:
  // Exact, case-sensitive; anything else (an empty text too) is `SoftSkin`.
  static SoftSkinEnum GetSoftEnumByName(std::string_view name);
  // The float property that carries the setting's strength; "_LinerOpacity" for settings
  // without one of their own.
  static std::string_view GetSoftSkinStrByEnum(SoftSkinEnum type);
};

}  // namespace VeskEditEngine::IDPhoto
