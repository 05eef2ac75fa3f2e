/*
 * Maps each enumerator to a fixed text through a switch and falls back to decimal digits for other
 * values.
 */
#include "makeup/makeup_type.h"

namespace VeskEditEngine::IDPhoto {

std::string MakeupTypeName(MakeupType type) {
  switch (type) {
    case MakeupType::None: return "None";
    case MakeupType::Eyebrow: return "Eyebrow";
    case MakeupType::EyeShadow: return "EyeShadow";
    case MakeupType::Eyelash: return "Eyelash";
    case MakeupType::Eyeline: return "Eyeline";
    case MakeupType::EyeBall: return "EyeBall";
    case MakeupType::Lip: return "Lip";
    case MakeupType::FaceBlusher: return "FaceBlusher";
    case MakeupType::FaceTArea: return "FaceTArea";
    case MakeupType::Complexion: return "Complexion";
    case MakeupType::FaceOptimize: return "FaceOptimize";
  }
  // Reached only by a number cast to the type without a matching enumerator: 11 gives "11".
  return std::to_string(int32_t(type));
}

}  // namespace VeskEditEngine::IDPhoto
