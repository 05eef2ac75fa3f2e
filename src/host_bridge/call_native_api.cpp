/*
 * Hands each call with its arguments unchanged to CallNativeAPIAndroid and returns that layer's
 * answer where there is one, keeping no state.
 */
#include "host_bridge/call_native_api.h"

#include "host_bridge/call_native_api_android.h"

namespace VeskEditEngine {

void CallNativeAPI::OnAssetBundleStatusChanged(int32_t status, std::string_view path) {
  CallNativeAPIAndroid::OnAssetBundleStatusChanged(status, path);
}

// The path is not checked here, not even for being empty; the result is the Android layer's own.
bool CallNativeAPI::ChangeFilter(std::string_view filterPath) {
  return CallNativeAPIAndroid::ChangeFilter(filterPath);
}

void CallNativeAPI::SetCurrentTavoVersion(int32_t version, std::string_view versionCode) {
  CallNativeAPIAndroid::SetCurrentTavoVersion(version, versionCode);
}

bool CallNativeAPI::ChangeMakeUp(std::string_view makeupPath) {
  return CallNativeAPIAndroid::ChangeMakeUp(makeupPath);
}

int32_t CallNativeAPI::GetSubsticker() { return CallNativeAPIAndroid::GetSubsticker(); }

// The index goes on without a range check, so a negative value reaches the Android layer too.
void CallNativeAPI::OnSubstickerSelect(int32_t subIndex) {
  CallNativeAPIAndroid::OnSubstickerSelect(subIndex);
}

}  // namespace VeskEditEngine
