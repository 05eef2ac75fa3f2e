#pragma once

#include <cstdint>
#include <string>

namespace VeskEditEngine::IDPhoto {

// What a makeup item (and its package) paints. Items exist for Eyebrow … Complexion.
enum class MakeupType : int32_t {
  None = 0,
  Eyebrow = 1,
  EyeShadow = 2,
  Eyelash = 3,
  Eyeline = 4,
  EyeBall = 5,
  Lip = 6,
  FaceBlusher = 7,
  FaceTArea = 8,
  Complexion = 9,
  FaceOptimize = 10,
};

inline constexpr int32_t kLastMakeupItemType = 9;

// The enumerator's name ("Lip"); the number for values outside the enumeration.
std::string MakeupTypeName(MakeupType type);

}  // namespace VeskEditEngine::IDPhoto
