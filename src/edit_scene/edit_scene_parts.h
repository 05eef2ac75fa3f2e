#pragma once

#include <memory>

#include "platform/runtime/task.h"

namespace vesk {
class Camera;
class Material;
class Mesh;
class SceneObject;
}  // namespace vesk

namespace VeskEditEngine {
class EditSceneBackgroundController;
class FrameRateOverlay;
}  // namespace VeskEditEngine

namespace VeskEditEngine::Components {
class ComponentMessages;
class EditComponentHost;
}  // namespace VeskEditEngine::Components

namespace VeskEditEngine::Message {

class CanvasView;
class EditSceneMessageController;
class FaceRecords;
class FinalOutput;
class GestureInput;
class MainHistory;
class Magnifier;
class SourceIntake;

// The objects of the edit scene the controller works with. The scene builder makes them
// (and owns them through the scene); code never reassigns them.
struct EditSceneObjects {
  vesk::Camera* MainRenderCamera = nullptr;       // on-screen camera
  vesk::Camera* ExtensionRenderCamera = nullptr;  // off-screen picture camera
  vesk::Camera* MagnifierRenderCamera = nullptr;
  EditSceneBackgroundController* backgroundController = nullptr;  // on-screen picture quads
  vesk::SceneObject* EditModeComponentContainer = nullptr;        // parent of loaded templates
  FrameRateOverlay* frameRateOverlay = nullptr;                   // shown in debug mode
  vesk::Material* rotateMaterial = nullptr;                       // rotates the source picture while copying it
  vesk::Material* textureTranfromMaterial = nullptr;              // rotate and flip copy
  vesk::Material* facaeMaskMaterial = nullptr;                    // template of the face-mask materials
  vesk::Mesh* deafultQuad = nullptr;                              // unit quad that places the face-mask panels
};

// One edit session, from Preload to CleanUp. Tasks hold its token; a task that resumes
// after the session ended (or the controller went) stops without touching anything.
class EditSession {
 public:
  std::weak_ptr<char> Token() const { return token_; }
  void Renew() { token_ = std::make_shared<char>(0); }
  void End() { token_.reset(); }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>(0);
};

// The owners of one edit scene's state, as they reach each other. The controller holds
// the owners and this table; each owner keeps its state private and asks the others.
struct EditSceneParts {
  EditSceneObjects scene;
  EditSession session;
  EditSceneMessageController* controller = nullptr;
  SourceIntake* source = nullptr;
  CanvasView* canvas = nullptr;
  GestureInput* gestures = nullptr;
  Magnifier* magnifier = nullptr;
  MainHistory* history = nullptr;
  FinalOutput* output = nullptr;
  FaceRecords* faces = nullptr;
  Components::EditComponentHost* components = nullptr;
  Components::ComponentMessages* componentMessages = nullptr;
};

// Starts `task` on the current engine's scheduler, named after the controller.
void StartSceneTask(const char* name, vesk::Task task);

}  // namespace VeskEditEngine::Message
