#pragma once

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine {

// The scene component through which the host starts and stops the edit engine. The edit
// scene's root (EditEngine) carries the ISceneMessageManager that Preload goes to.
class EditController : public vesk::Component {
 public:
  // The root object of the edit scene; set when the scene is built.
  vesk::SceneObject* EditEngine = nullptr;
  // Launched and not exited since.
  bool isLaunch = false;

  // Host message: activates the edit scene and preloads it, once per launch.
  void EditEngineLaunch();
  // Host message: only deactivates the edit scene; the next Preload releases what it held.
  void EditEngineExit();

 protected:
  void Start() override;
};

}  // namespace VeskEditEngine
