#pragma once

#include <cstdint>
#include <string_view>

namespace VeskEditEngine {

// The host's general callback class. The engine itself calls none of these; they complete
// the host contract. Main thread only; a failing host call raises vesk::HostCallError.
class CallNativeAPI {
 public:
  static void OnAssetBundleStatusChanged(int32_t status, std::string_view path);
  static bool ChangeFilter(std::string_view filterPath);
  static void SetCurrentTavoVersion(int32_t version, std::string_view versionCode);
  static bool ChangeMakeUp(std::string_view makeupPath);
  static int32_t GetSubsticker();
  static void OnSubstickerSelect(int32_t subIndex);

  // These send nothing.
  static int32_t GetDoRenderFunc() { return 0; }
  static int32_t GetInitRenderFunc() { return 0; }
  static int32_t GetRenderPreviewTextureId() { return 0; }
  static void OnTavoQuit() {}
  static void OnTavoRenderFrameSizeChanged(int32_t width, int32_t height) {}
  static void NavitageToWebSite(std::string_view website) {}
  static void SetMixVideoRatio(float rate, float pitch, bool isOrgVoice) {}
  static void NativeEnableMatting(bool enabled) {}
  static void NativeFaceDetecting(bool enabled) {}
};

}  // namespace VeskEditEngine
