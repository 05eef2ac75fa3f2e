#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host_bridge/native_faces_data.h"
#include "platform/host/host_context.h"

namespace VeskEditEngine {

// The platform layer under CallEditNativeAPI: static calls of the host's edit callback
// class through the current vesk::HostContext channel, plus the plug-in render events.
// Only the facade calls it.
class CallEditNativeAPIAndroid {
 public:
  // The host class every call goes to.
  static constexpr std::string_view AndroidClass = "HostEditCallback";

  static void OnHistorySavedSuccess(std::string_view path, bool success);
  static void ReportMagnifierRenderer();
  // "reportMagnifierTexture", then render event 10002.
  static void ReportMagnifierTexture(int32_t tex, int32_t width, int32_t height);
  // Render event 10001, then "tavoEditComponentPrepared".
  static void TavoEditComponentPrepared();
  static void ReportInitRendererComplete();
  // Absent "face1" … "face3" give zero items, an absent "pointsPtr" no points; a field
  // of the wrong type, or an answer that is no object, raises vesk::HostCallError.
  static NativeFacesData EditUpdateFaceData(int32_t tid, int32_t width, int32_t height);
  static void OnCanvasTransformChanged(float screenWidth, float screenHeight,
                                       float origCanvasWidth, float origCanvasHeight,
                                       float newCanvasWidth, float newCanvasHeight,
                                       float canvasOffsetX, float canvasOffsetY,
                                       float canvaScale);
  static void ReportEditCompStepManagerState(bool previousEnable, bool nextEnable);
  // "onEditCurrentTextureUpdate", then render event 10005.
  static void OnEditCurrentTextureUpdate(int32_t textureId, int32_t width, int32_t height);
  static void OnEditImagedSavedSuccess(std::string_view path, bool success);

  // The host's plug-in code runs in our GL context, so the cached GL state is
  // invalidated before and after the event.
  static void DoEditGLRender(int32_t eventId);

 private:
  static vesk::HostResult CallStatic(std::string_view method,
                                     std::initializer_list<vesk::HostValue> args = {});
};

}  // namespace VeskEditEngine
