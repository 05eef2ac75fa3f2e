/*
 * Connects the names of host messages to the controller methods that carry them out. One table of
 * name and method pointer feeds both the published route list and the handlers put on the router,
 * so the two agree on which messages exist and which take a text. When a message arrives, its
 * handler first asks whether the controller's scene object is active, and only then calls the
 * bound method. A new message therefore needs just a new table row.
 */
#include "edit_scene/edit_scene_message_routes.h"

#include <functional>
#include <map>

#include "edit_scene/edit_scene_message_controller.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/message_router.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Message {

namespace {

using Controller = EditSceneMessageController;
using WithText = void (Controller::*)(std::string_view);
using WithoutText = void (Controller::*)();

// A row sets exactly one of the two pointers, and withText decides the kind. With both left null,
// the row would be listed as taking no text and its handler would call through a null pointer.
struct Binding {
  std::string_view method;
  WithText withText = nullptr;
  WithoutText withoutText = nullptr;
};

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// A method without a text needs the explicit nullptr in second place, because its pointer type
// does not fit withText.
const std::vector<Binding>& Bindings() {
  static const std::vector<Binding> bindings = {
      // Engine, picture and canvas.
      {"SetEditSourceTexture", &Controller::SetEditSourceTexture},
      {"SetEditCanvasInfo", &Controller::SetEditCanvasInfo},
      {"ChangeEditComponent", &Controller::ChangeEditComponent},
      {"SetDevicePerformanceLevel", &Controller::SetDevicePerformanceLevel},
      {"SetDebugMode", &Controller::SetDebugMode},
      {"RequestTavoCanvasBestFitSize", &Controller::RequestTavoCanvasBestFitSize},
      {"ViewPortAnimationTo", &Controller::ViewPortAnimationTo},
      {"CanvasAnimationTo", &Controller::CanvasAnimationTo},
      {"OnCanvasScaleTransformWithTouchChange", &Controller::OnCanvasScaleTransformWithTouchChange},
      {"ShowOriginalTexture", &Controller::ShowOriginalTexture},
      {"RequestMagnifierTexture", &Controller::RequestMagnifierTexture},
      {"UpdateMagnifierRenderCameraFocusPoint", &Controller::UpdateMagnifierRenderCameraFocusPoint},
      {"InitializeStep", nullptr, &Controller::InitializeStep},
      {"MainMoveNext", nullptr, &Controller::MainMoveNext},
      {"MainMovePrevious", nullptr, &Controller::MainMovePrevious},
      {"RequestMainStepDetailInfo", nullptr, &Controller::RequestMainStepDetailInfo},
      {"RequestFinalRenderedTexture", &Controller::RequestFinalRenderedTexture},
      {"MoveNext", nullptr, &Controller::MoveNext},
      {"MovePrevious", nullptr, &Controller::MovePrevious},
      // ID photo.
      {"SetRenderingParams", &Controller::SetRenderingParams},
      {"SetStrengthWithMode", &Controller::SetStrengthWithMode},
      {"CancelStyleMakeup", nullptr, &Controller::CancelStyleMakeup},
      {"SetBackgroundMaskTexture", &Controller::SetBackgroundMaskTexture},
      {"SetChangeBackground", &Controller::SetChangeBackground},
      {"ChangeMakeup", &Controller::ChangeMakeup},
      {"ShowBrushMask", &Controller::ShowBrushMask},
      {"CancleSticker", nullptr, &Controller::CancleSticker},
      {"UpdateStickerTransformation", &Controller::UpdateStickerTransformation},
      {"ResetBrushMaskToNormalState", &Controller::ResetBrushMaskToNormalState},
      {"OnBrushTouchPositionChanged", &Controller::OnBrushTouchPositionChanged},
      {"RequestFinalTexture", &Controller::RequestFinalTexture},
      {"ResetToPreviewTexture", &Controller::ResetToPreviewTexture},
      {"ClearBrush", nullptr, &Controller::ClearBrush},
      // Brushes.
      {"SetBrush", &Controller::SetBrush},
      {"SetBrushSize", &Controller::SetBrushSize},
      {"SetCurrentBrushMode", &Controller::SetCurrentBrushMode},
      {"SetBrushEffectIntensity", &Controller::SetBrushEffectIntensity},
      {"SetBrushColor", &Controller::SetBrushColor},
      {"SetBrushMaskHighlightColor", &Controller::SetBrushMaskHighlightColor},
      {"ResetBrushMask", nullptr, &Controller::ResetBrushMask},
  };
  return bindings;
}

// Asked for each message rather than at registration, so routes can be registered before launch
// and start to work once the scene object becomes active.
bool Launched(const Controller& controller, std::string_view method) {
  if (controller.sceneObject().activeInHierarchy()) return true;
  VeskLogger::LogWarning("EditSceneMessageController." + std::string(method) +
                         " ignored: the edit engine is not launched");
  return false;
}

}  // namespace

const std::vector<EditSceneMessageRoute>& EditSceneMessageRoutes() {
  static const std::vector<EditSceneMessageRoute> routes = [] {
    std::vector<EditSceneMessageRoute> out;
    // SetBrush fills withText and gives true; ClearBrush leaves it null and gives false. The
    // copied name still views the table's string literal, so it stays valid.
    for (const Binding& b : Bindings()) out.push_back({b.method, b.withText != nullptr});
    return out;
  }();
  return routes;
}

void RegisterEditSceneMessageRoutes(vesk::MessageRouter& router, EditSceneMessageController& controller,
                                    const std::string& object) {
  // The handlers keep this bare pointer, so the controller must outlive their last call.
  Controller* target = &controller;
  for (const Binding& b : Bindings()) {
    const std::string method(b.method);
    if (b.withText) {
      router.Add(object, method, [target, method, call = b.withText](std::string_view argument) {
        // The parentheses around target->*call are required, since a function call binds tighter
        // than ->*.
        if (Launched(*target, method)) (target->*call)(argument);
      });
    } else {
      router.AddNoArgument(object, method, [target, method, call = b.withoutText] {
        if (Launched(*target, method)) (target->*call)();
      });
    }
  }
}

}  // namespace VeskEditEngine::Message
