#pragma once

#include "host_bridge/scene_message_manager.h"
#include "platform/scene/component.h"

namespace VeskEditEngine::Message {

// The one component of the edit scene that the host talks to: every host message except
// EditEngineLaunch / EditEngineExit is one of its public methods.
class EditSceneMessageController : public vesk::Component, public ISceneMessageManager {
 public:
  void Preload() override;
  void CleanUp() override;
};

}  // namespace VeskEditEngine::Message
