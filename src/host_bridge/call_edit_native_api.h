#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host_bridge/native_faces_data.h"

namespace VeskEditEngine {

// Everything the engine tells the host goes through here. Each operation forwards to
// CallEditNativeAPIAndroid, except the ones that send nothing; in the desktop editor the
// notifications a host-less run cannot deliver send nothing either. Main thread only; a
// failing host call raises vesk::HostCallError in the caller.
class CallEditNativeAPI {
 public:
  static void OnHistorySavedSuccess(std::string_view path, bool success);
  static void ReportMagnifierRenderer();
  // Sends nothing.
  static void ReportFinalRenderedTexture(int32_t tex, int32_t width, int32_t height);
  static void ReportMagnifierTexture(int32_t tex, int32_t width, int32_t height);
  // `componentID` is not passed on.
  static void TavoEditComponentPrepared(int32_t componentID);
  // Sends nothing.
  static void TavoEditMainPrepared();
  static void ReportInitRendererComplete();
  // Callers skip it in the desktop editor and use sample data instead.
  static NativeFacesData EditUpdateFaceData(int32_t tid, int32_t width, int32_t height);
  // Callers skip it in the desktop editor.
  static void OnCanvasTransformChanged(float screenWidth, float screenHeight,
                                       float origCanvasWidth, float origCanvasHeight,
                                       float newCanvasWidth, float newCanvasHeight,
                                       float canvasOffsetX, float canvasOffsetY,
                                       float canvaScale);
  // Sends nothing.
  static void ReportEditMainStepManagerState(bool previousEnable, bool nextEnable,
                                             int32_t currentIndex, int32_t currentChannel,
                                             int32_t width, int32_t height);
  // Sends nothing.
  static void ReportEditMainStepManagerDetail(std::string_view value);
  static void ReportEditCompStepManagerState(bool previousEnable, bool nextEnable);
  static void OnEditCurrentTextureUpdate(int32_t textureId, int32_t width, int32_t height);
  static void OnEditImagedSavedSuccess(std::string_view path, bool success);
  // Not used: writes nothing, never calls back, returns false.
  static bool NativeSaveTextureDataToFile(int32_t tid, int32_t width, int32_t height,
                                          std::string_view path,
                                          const std::function<void(bool)>& callBack);
};

}  // namespace VeskEditEngine
