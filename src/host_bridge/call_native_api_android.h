#pragma once

#include <cstdint>
#include <string_view>

namespace VeskEditEngine {

// The platform layer under CallNativeAPI: static calls of the host's general callback
// class through the current vesk::HostContext channel.
class CallNativeAPIAndroid {
 public:
  static constexpr std::string_view AndroidClass = "HostMethodCallback";

  static void OnAssetBundleStatusChanged(int32_t status, std::string_view path);
  // The host's boolean; any other answer raises vesk::HostCallError.
  static bool ChangeFilter(std::string_view filterPath);
  static void SetCurrentTavoVersion(int32_t version, std::string_view versionCode);
  static bool ChangeMakeUp(std::string_view makeupPath);
  // The host's integer; any other answer raises vesk::HostCallError.
  static int32_t GetSubsticker();
  static void OnSubstickerSelect(int32_t subIndex);
};

}  // namespace VeskEditEngine
