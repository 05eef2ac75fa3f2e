/*
 * Forwards engine calls to static methods of the same name on the host's callback class, all
 * through one helper that supplies the class name. Text arguments are copied into std::string
 * before they are handed on. Methods with a result convert the host's answer to the type they
 * return; the others drop the answer.
 */
#include "host_bridge/call_native_api_android.h"

#include <string>

#include "platform/host/host_context.h"

namespace VeskEditEngine {
namespace {

vesk::HostResult CallStatic(std::string_view method,
                            std::initializer_list<vesk::HostValue> args = {}) {
  return vesk::HostContext::Call(CallNativeAPIAndroid::AndroidClass, method, args);
}

// Builds the label given to the answer's conversion, for example
// "HostMethodCallback.ChangeFilter"; the call itself goes out without it.
std::string Qualified(std::string_view method) {
  return std::string(CallNativeAPIAndroid::AndroidClass) + "." + std::string(method);
}

}  // namespace

void CallNativeAPIAndroid::OnAssetBundleStatusChanged(int32_t status, std::string_view path) {
  CallStatic("OnAssetBundleStatusChanged", {status, std::string(path)});
}

bool CallNativeAPIAndroid::ChangeFilter(std::string_view filterPath) {
  return CallStatic("ChangeFilter", {std::string(filterPath)}).AsBool(Qualified("ChangeFilter"));
}

void CallNativeAPIAndroid::SetCurrentTavoVersion(int32_t version, std::string_view versionCode) {
  CallStatic("SetCurrentTavoVersion", {version, std::string(versionCode)});
}

bool CallNativeAPIAndroid::ChangeMakeUp(std::string_view makeupPath) {
  return CallStatic("ChangeMakeUp", {std::string(makeupPath)}).AsBool(Qualified("ChangeMakeUp"));
}

int32_t CallNativeAPIAndroid::GetSubsticker() {
  return CallStatic("GetSubsticker").AsInt(Qualified("GetSubsticker"));
}

void CallNativeAPIAndroid::OnSubstickerSelect(int32_t subIndex) {
  CallStatic("OnSubstickerSelect", {subIndex});
}

}  // namespace VeskEditEngine
