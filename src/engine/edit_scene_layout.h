#pragma once

namespace VeskEditEngine {
class EditController;
}

namespace vesk {

class Runtime;
class SceneObject;

// The engine's scene as the host sees it: the objects it addresses by name and the
// methods it may call on them.
//   "EditController"              EditEngineLaunch, EditEngineExit
//   "EditEngine"                  the edit scene's root, inactive until launched
//   "EditSceneMessageController"  every other host message (the scene controller on the
//                                 edit scene's root; ignored while it is inactive)
class EditSceneLayout {
 public:
  static constexpr const char* kControllerObject = "EditController";
  static constexpr const char* kEditEngineObject = "EditEngine";
  static constexpr const char* kSceneControllerObject = "EditSceneMessageController";

  // Builds the objects in `runtime`'s scene and registers their host messages.
  explicit EditSceneLayout(Runtime& runtime);
  ~EditSceneLayout();
  EditSceneLayout(const EditSceneLayout&) = delete;
  EditSceneLayout& operator=(const EditSceneLayout&) = delete;

 private:
  Runtime& runtime_;
  SceneObject* editEngine_ = nullptr;
  VeskEditEngine::EditController* controller_ = nullptr;
};

}  // namespace vesk
