/*
 * Turns typed engine calls into calls by method name on the host's callback class and raises the
 * plug-in's render events. CallStatic carries the named calls and DoEditGLRender the events; three
 * operations use both, in an order that matters. Only EditUpdateFaceData reads its answer, which
 * ReadFacesData unpacks. Method names and argument order are agreed with the host and are not
 * checked when this code is compiled.
 */
#include "host_bridge/call_edit_native_api_android.h"

#include <string>

#include "host_bridge/edit_gl_render_message.h"

namespace VeskEditEngine {
namespace {

using vesk::HostObject;
using vesk::HostValue;

// A face the host left out comes back as the default item. In a face that is present, each absent
// field becomes 0, so one with only a yaw of 12.5 gives 12.5, 0, 0 and faceID 0.
NativeFaceDataItem ReadFaceItem(const HostObject& answer, std::string_view name) {
  NativeFaceDataItem item;
  const HostObject* face = answer.Object(name);
  if (!face) return item;
  item.yaw = face->Float("yaw").value_or(0.0f);
  item.pitch = face->Float("pitch").value_or(0.0f);
  item.roll = face->Float("roll").value_or(0.0f);
  item.faceID = face->Int("faceID").value_or(0);
  return item;
}

NativeFacesData ReadFacesData(const HostObject& answer) {
  NativeFacesData data;
  if (const auto* points = answer.FloatArray("pointsPtr")) data.points = *points;
  data.face1 = ReadFaceItem(answer, "face1");
  data.face2 = ReadFaceItem(answer, "face2");
  data.face3 = ReadFaceItem(answer, "face3");
  // The count is taken from the host and not worked out from the faces above. An answer holding
  // "face1" but no "faceCount" gives a filled face1 and a count of 0.
  data.faceCount = answer.Int("faceCount").value_or(0);
  // Not read from the answer, so the host has no way to set it.
  data.temperature = 0;
  return data;
}

// The enum's number is what the plug-in receives, GlEditUpdate as 10005 for example, so
// renumbering the enum changes the agreement with the host.
void Fire(EditGlRenderMessage message) {
  CallEditNativeAPIAndroid::DoEditGLRender(static_cast<int32_t>(message));
}

}  // namespace

vesk::HostResult CallEditNativeAPIAndroid::CallStatic(std::string_view method,
                                                      std::initializer_list<HostValue> args) {
  return vesk::HostContext::Call(AndroidClass, method, args);
}

void CallEditNativeAPIAndroid::DoEditGLRender(int32_t eventId) {
  // The channel is obtained before any graphics state is touched. The text, such as "render event
  // 10002", names what needed it.
  vesk::HostChannel& channel = vesk::HostContext::RequireChannel(
      "render event " + std::to_string(eventId));
  vesk::HostContext::ResetGraphicsState();
  channel.RenderEvent(eventId);
  // Without this second reset, later drawing could skip a state change because the cache still
  // held values the plug-in has since altered.
  vesk::HostContext::ResetGraphicsState();
}

void CallEditNativeAPIAndroid::OnHistorySavedSuccess(std::string_view path, bool success) {
  CallStatic("onHistorySavedSuccess", {std::string(path), success});
}

void CallEditNativeAPIAndroid::ReportMagnifierRenderer() { CallStatic("reportMagnifierRenderer"); }

void CallEditNativeAPIAndroid::ReportMagnifierTexture(int32_t tex, int32_t width,
                                                      int32_t height) {
  // The host gets the texture id and size before the event runs its plug-in code, so that code can
  // already work with the new values.
  CallStatic("reportMagnifierTexture", {tex, width, height});
  Fire(EditGlRenderMessage::GlEditMagnifierRender);
}

void CallEditNativeAPIAndroid::TavoEditComponentPrepared() {
  // Here the event goes first: when the host hears that the component is prepared, the init event
  // has already been raised. If the event fails with an exception, the host is not told.
  Fire(EditGlRenderMessage::GlEditInit);
  CallStatic("tavoEditComponentPrepared");
}

void CallEditNativeAPIAndroid::ReportInitRendererComplete() {
  CallStatic("reportInitRendererComplete");
}

NativeFacesData CallEditNativeAPIAndroid::EditUpdateFaceData(int32_t tid, int32_t width,
                                                             int32_t height) {
  static constexpr std::string_view method = "editUpdateFaceData";
  const vesk::HostResult answer = CallStatic(method, {tid, width, height});
  // The full name, "HostEditCallback.editUpdateFaceData", tells the error which call gave an
  // answer that is no object.
  const std::string call = std::string(AndroidClass) + "." + std::string(method);
  return ReadFacesData(answer.AsObject(call));
}

void CallEditNativeAPIAndroid::OnCanvasTransformChanged(float screenWidth, float screenHeight,
                                                        float origCanvasWidth,
                                                        float origCanvasHeight,
                                                        float newCanvasWidth,
                                                        float newCanvasHeight,
                                                        float canvasOffsetX, float canvasOffsetY,
                                                        float canvaScale) {
  CallStatic("onCanvasTransformChanged",
             {screenWidth, screenHeight, origCanvasWidth, origCanvasHeight, newCanvasWidth,
              newCanvasHeight, canvasOffsetX, canvasOffsetY, canvaScale});
}

void CallEditNativeAPIAndroid::ReportEditCompStepManagerState(bool previousEnable,
                                                              bool nextEnable) {
  // The host's method name differs from this function's name, so do not bring the two into line on
  // this side alone.
  CallStatic("reportTavoStepManagerState", {previousEnable, nextEnable});
}

void CallEditNativeAPIAndroid::OnEditCurrentTextureUpdate(int32_t textureId, int32_t width,
                                                          int32_t height) {
  CallStatic("onEditCurrentTextureUpdate", {textureId, width, height});
  Fire(EditGlRenderMessage::GlEditUpdate);
}

void CallEditNativeAPIAndroid::OnEditImagedSavedSuccess(std::string_view path, bool success) {
  CallStatic("onEditImagedSavedSuccess", {std::string(path), success});
}

}  // namespace VeskEditEngine
