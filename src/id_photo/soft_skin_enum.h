#pragma once

#include <cstdint>

namespace VeskEditEngine::IDPhoto {

// The skin and face retouching settings the host can name. Values 15 and 16 are unused;
// `Zuicun` and `FaceTemperate` have no host name.
enum class SoftSkinEnum : int32_t {
  SoftSkin = 0,
  SkinWhite = 1,
  SkinDetail = 2,
  SkinColorFixed = 3,
  ToothWhite = 4,
  SkinSpotRemove = 5,
  SkinRedRemove = 6,
  Youguang = 7,
  highLight = 8,
  ShadowLight = 9,
  SkinTemperature = 10,
  EyeShapen = 11,
  Falingwen = 12,
  Yuweiwen = 13,
  Yandai = 14,
  Heiyanquan = 17,
  Zuicun = 18,
  FaceTemperate = 19,
};

}  // namespace VeskEditEngine::IDPhoto
