/*
 * Checks the lookup that turns a host's word into a material property name: the word first becomes
 * a SoftSkinEnum value, and that value then gives the property string. One table drives both steps
 * for known and unknown words, and a second test feeds the second step directly with values that
 * have no property of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "id_photo/soft_skin_enum_instance.h"

namespace VeskEditEngine::IDPhoto {
namespace {

struct NameRow {
  std::string name;
  SoftSkinEnum setting;
  std::string property;
};

TEST(SoftSkinNamesTest, HostWordsGiveTheirSettingAndProperty) {
  const NameRow rows[] = {
      {"mopi", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
      {"meibai", SoftSkinEnum::SkinWhite, "_SkinWhite"},
      {"jili", SoftSkinEnum::SkinDetail, "_Shapen"},
      {"fuse", SoftSkinEnum::SkinColorFixed, "_ColorSkinAdjust"},
      {"baiya", SoftSkinEnum::ToothWhite, "_whiteTooth"},
      {"qudou", SoftSkinEnum::SkinSpotRemove, "_Smooth"},
      {"quban", SoftSkinEnum::SkinSpotRemove, "_Smooth"},
      {"hongxuesi", SoftSkinEnum::SkinRedRemove, "_hongxuesi"},
      {"youguang", SoftSkinEnum::Youguang, "_quyouguang"},
      {"gaoguang", SoftSkinEnum::highLight, "_HighLight"},
      {"yinying", SoftSkinEnum::ShadowLight, "_ShadowLight"},
      {"pifusewen", SoftSkinEnum::SkinTemperature, "_SkinTemperature"},
      {"liangyan", SoftSkinEnum::EyeShapen, "_shapenEye"},
      {"falingwen", SoftSkinEnum::Falingwen, "_Falingwen"},
      {"yuweiwen", SoftSkinEnum::Yuweiwen, "_Yuweiwen"},
      {"yandai", SoftSkinEnum::Yandai, "_Yandai"},
      {"heiyanquan", SoftSkinEnum::Heiyanquan, "_heiyanquan"},
      // Anything else is smoothing: other case, spaces, empty, near misses.
      {"MOPI", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
      {"Meibai", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
      {" baiya", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
      {"", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
      {"zuicun", SoftSkinEnum::SoftSkin, "_LinerOpacity"},
  };
  for (const NameRow& row : rows) {
    // The value returned here, not the row's expected one, goes into the second lookup, so a row
    // checks the whole path from word to property.
    const SoftSkinEnum setting = SoftSkinEnumInstance::GetSoftEnumByName(row.name);
    EXPECT_EQ(setting, row.setting) << "'" << row.name << "'";
    EXPECT_EQ(SoftSkinEnumInstance::GetSoftSkinStrByEnum(setting), row.property) << "'" << row.name << "'";
  }
}

TEST(SoftSkinNamesTest, SettingsWithoutAPropertyOfTheirOwnUseSmoothing) {
  // Fixes the numbering around the raw values used below: if the enumerators moved, 15 or 16 could
  // land on a setting with its own property and the loop would test something else.
  EXPECT_EQ(int(SoftSkinEnum::Heiyanquan), 17);
  EXPECT_EQ(int(SoftSkinEnum::FaceTemperate), 19);
  // The casts build values by number, far outside the named settings too, so the lookup has to
  // answer with its fallback for values it does not know.
  for (const SoftSkinEnum setting : {SoftSkinEnum::Zuicun, SoftSkinEnum::FaceTemperate, SoftSkinEnum(15),
                                     SoftSkinEnum(16), SoftSkinEnum(-1), SoftSkinEnum(1000)}) {
    EXPECT_EQ(SoftSkinEnumInstance::GetSoftSkinStrByEnum(setting), "_LinerOpacity") << int(setting);
  }
}

}  // namespace
}  // namespace VeskEditEngine::IDPhoto
