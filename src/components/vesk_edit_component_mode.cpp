/*
 * Maps each mode to its display name and its template path, the key under which templates are
 * registered and loaded.
 */
#include "components/vesk_edit_component_mode.h"

namespace VeskEditEngine::Message {

std::string VeskEditComponentModeName(VeskEditComponentMode mode) {
  switch (mode) {
    case VeskEditComponentMode::None:
      return "None";
    case VeskEditComponentMode::Normal:
      return "Normal";
    case VeskEditComponentMode::IDPhoto:
      return "IDPhoto";
    case VeskEditComponentMode::KalBrush:
      return "KalBrush";
  }
  // Reached by values outside the enumerators: 7 gives "7".
  return std::to_string(static_cast<int32_t>(mode));
}

std::string_view VeskEditComponentModeToPrefabPath(VeskEditComponentMode mode) {
  switch (mode) {
    case VeskEditComponentMode::Normal:
      return "VeskEditEngine/Normal/Edit_Normal";
    case VeskEditComponentMode::IDPhoto:
      return "VeskEditEngine/IDPhoto/Edit_IDPhoto";
    case VeskEditComponentMode::KalBrush:
      return "VeskEditEngine/Brush/Edit_KalBrush";
    // The empty path makes RegisterEditComponent refuse the mode and the host's factory return
    // null.
    default:
      return {};
  }
}

}  // namespace VeskEditEngine::Message
