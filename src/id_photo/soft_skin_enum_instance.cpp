/*
 * Maps host words to retouching settings and settings to shader property names, by a table
 * searched from the top and a switch that does not depend on it. Neither direction can fail: a
 * word missing from the table becomes SoftSkin, and a value without a case gets "_LinerOpacity",
 * so an unknown word ends up on the same property as "mopi". No state is kept, and the returned
 * views point to string literals, so they stay valid for the whole run.
 */
#include "id_photo/soft_skin_enum_instance.h"

#include <array>
#include <utility>

namespace VeskEditEngine::IDPhoto {
namespace {

// "qudou" and "quban" share SkinSpotRemove, so the table cannot be inverted to one word per
// setting. The size is written out: adding a row without raising 17 does not compile.
constexpr std::array<std::pair<std::string_view, SoftSkinEnum>, 17> kNames = {{
    {"mopi", SoftSkinEnum::SoftSkin},
    {"meibai", SoftSkinEnum::SkinWhite},
    {"jili", SoftSkinEnum::SkinDetail},
    {"fuse", SoftSkinEnum::SkinColorFixed},
    {"baiya", SoftSkinEnum::ToothWhite},
    {"qudou", SoftSkinEnum::SkinSpotRemove},
    {"quban", SoftSkinEnum::SkinSpotRemove},
    {"hongxuesi", SoftSkinEnum::SkinRedRemove},
    {"youguang", SoftSkinEnum::Youguang},
    {"gaoguang", SoftSkinEnum::highLight},
    {"yinying", SoftSkinEnum::ShadowLight},
    {"pifusewen", SoftSkinEnum::SkinTemperature},
    {"liangyan", SoftSkinEnum::EyeShapen},
    {"falingwen", SoftSkinEnum::Falingwen},
    {"yuweiwen", SoftSkinEnum::Yuweiwen},
    {"yandai", SoftSkinEnum::Yandai},
    {"heiyanquan", SoftSkinEnum::Heiyanquan},
}};

}  // namespace

SoftSkinEnum SoftSkinEnumInstance::GetSoftEnumByName(std::string_view name) {
  for (const auto& [word, setting] : kNames) {
    if (word == name) return setting;
  }
  return SoftSkinEnum::SoftSkin;
}

std::string_view SoftSkinEnumInstance::GetSoftSkinStrByEnum(SoftSkinEnum type) {
  switch (type) {
    case SoftSkinEnum::SkinWhite: return "_SkinWhite";
    case SoftSkinEnum::SkinDetail: return "_Shapen";
    case SoftSkinEnum::SkinColorFixed: return "_ColorSkinAdjust";
    case SoftSkinEnum::ToothWhite: return "_whiteTooth";
    case SoftSkinEnum::SkinSpotRemove: return "_Smooth";
    case SoftSkinEnum::SkinRedRemove: return "_hongxuesi";
    case SoftSkinEnum::Youguang: return "_quyouguang";
    case SoftSkinEnum::highLight: return "_HighLight";
    case SoftSkinEnum::ShadowLight: return "_ShadowLight";
    case SoftSkinEnum::SkinTemperature: return "_SkinTemperature";
    case SoftSkinEnum::EyeShapen: return "_shapenEye";
    case SoftSkinEnum::Falingwen: return "_Falingwen";
    case SoftSkinEnum::Yuweiwen: return "_Yuweiwen";
    case SoftSkinEnum::Yandai: return "_Yandai";
    case SoftSkinEnum::Heiyanquan: return "_heiyanquan";
    default: return "_LinerOpacity";  // SoftSkin, Zuicun, FaceTemperate, unknown values
  }
}

}  // namespace VeskEditEngine::IDPhoto
