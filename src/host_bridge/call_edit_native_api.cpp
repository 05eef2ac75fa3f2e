/*
 * Passes engine notifications and requests to the Android layer through static functions that keep
 * no state. What is decided here is which of them go out: some stop in the desktop editor, some
 * have empty bodies, and the others are forwarded there as well. Errors raised below pass through
 * to the caller, since nothing here catches them.
 */
#include "host_bridge/call_edit_native_api.h"

#include "host_bridge/call_edit_native_api_android.h"
#include "host_bridge/engine_environment.h"

namespace VeskEditEngine {

using Android = CallEditNativeAPIAndroid;

void CallEditNativeAPI::OnHistorySavedSuccess(std::string_view path, bool success) {
  // The check comes before the Android layer is entered, so a history save in the desktop editor
  // does not depend on a host being present.
  if (EngineEnvironment::isDesktopEditor) return;
  Android::OnHistorySavedSuccess(path, success);
}

void CallEditNativeAPI::ReportMagnifierRenderer() { Android::ReportMagnifierRenderer(); }

void CallEditNativeAPI::ReportFinalRenderedTexture(int32_t, int32_t, int32_t) {}

// There is no desktop check here. The Android side makes a host call and then a render event, and
// the event requires a channel.
void CallEditNativeAPI::ReportMagnifierTexture(int32_t tex, int32_t width, int32_t height) {
  Android::ReportMagnifierTexture(tex, width, height);
}

// The Android call takes no argument, so the host cannot tell from it which component became
// ready.
void CallEditNativeAPI::TavoEditComponentPrepared(int32_t componentID) {
  Android::TavoEditComponentPrepared();
}

void CallEditNativeAPI::TavoEditMainPrepared() {}

void CallEditNativeAPI::ReportInitRendererComplete() { Android::ReportInitRendererComplete(); }

NativeFacesData CallEditNativeAPI::EditUpdateFaceData(int32_t tid, int32_t width,
                                                      int32_t height) {
  return Android::EditUpdateFaceData(tid, width, height);
}

void CallEditNativeAPI::OnCanvasTransformChanged(float screenWidth, float screenHeight,
                                                 float origCanvasWidth, float origCanvasHeight,
                                                 float newCanvasWidth, float newCanvasHeight,
                                                 float canvasOffsetX, float canvasOffsetY,
                                                 float canvaScale) {
  // The nine values are all floats and are matched by position, so a swapped pair would still
  // compile. Keep this order equal to the one in the Android layer.
  Android::OnCanvasTransformChanged(screenWidth, screenHeight, origCanvasWidth,
                                    origCanvasHeight, newCanvasWidth, newCanvasHeight,
                                    canvasOffsetX, canvasOffsetY, canvaScale);
}

void CallEditNativeAPI::ReportEditMainStepManagerState(bool, bool, int32_t, int32_t, int32_t,
                                                       int32_t) {}

void CallEditNativeAPI::ReportEditMainStepManagerDetail(std::string_view) {}

void CallEditNativeAPI::ReportEditCompStepManagerState(bool previousEnable, bool nextEnable) {
  if (EngineEnvironment::isDesktopEditor) return;
  Android::ReportEditCompStepManagerState(previousEnable, nextEnable);
}

void CallEditNativeAPI::OnEditCurrentTextureUpdate(int32_t textureId, int32_t width,
                                                   int32_t height) {
  // Leaving here skips two things, the host call and the render event that the Android layer
  // raises after it.
  if (EngineEnvironment::isDesktopEditor) return;
  Android::OnEditCurrentTextureUpdate(textureId, width, height);
}

void CallEditNativeAPI::OnEditImagedSavedSuccess(std::string_view path, bool success) {
  if (EngineEnvironment::isDesktopEditor) return;
  Android::OnEditImagedSavedSuccess(path, success);
}

bool CallEditNativeAPI::NativeSaveTextureDataToFile(int32_t, int32_t, int32_t, std::string_view,
                                                    const std::function<void(bool)>&) {
  return false;
}

}  // namespace VeskEditEngine
