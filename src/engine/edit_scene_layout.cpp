/*
 * Builds the edit scene's root and the controller object, then ties the names the host uses to
 * their methods in the runtime's message router. The routes are added last, when the objects they
 * lead to exist, and the destructor takes them out again.
 */
#include "engine/edit_scene_layout.h"

#include "edit_scene/edit_scene_builder.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_message_routes.h"
#include "host_bridge/edit_controller.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene.h"

namespace vesk {

EditSceneLayout::EditSceneLayout(Runtime& runtime) : runtime_(runtime) {
  Scene& scene = runtime.scene();
  editEngine_ = &SceneObject::Create(scene, kEditEngineObject);
  // Switched off before Build fills it, so the scene is inactive from the start and waits for the
  // launch.
  editEngine_->SetActive(false);
  VeskEditEngine::Message::EditSceneMessageController& sceneController =
      VeskEditEngine::Message::EditSceneBuilder::Build(*editEngine_);

  SceneObject& controllerObject = SceneObject::Create(scene, kControllerObject);
  controller_ = &controllerObject.AddComponent<VeskEditEngine::EditController>();
  controller_->EditEngine = editEngine_;

  MessageRouter& router = runtime.router();
  router.AddNoArgument(kControllerObject, "EditEngineLaunch",
                       [this] { controller_->EditEngineLaunch(); });
  router.AddNoArgument(kControllerObject, "EditEngineExit",
                       [this] { controller_->EditEngineExit(); });
  VeskEditEngine::Message::RegisterEditSceneMessageRoutes(router, sceneController, kSceneControllerObject);
}

// The launch and exit routes capture this, so they must leave the router before the layout is
// gone.
EditSceneLayout::~EditSceneLayout() {
  runtime_.router().RemoveObject(kControllerObject);
  runtime_.router().RemoveObject(kSceneControllerObject);
}

}  // namespace vesk
