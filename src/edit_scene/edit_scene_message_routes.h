#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesk {
class MessageRouter;
}

namespace VeskEditEngine::Message {

class EditSceneMessageController;

// The object name through which the host reaches the scene controller.
inline constexpr const char* kEditSceneMessageControllerObject = "EditSceneMessageController";

// Every host message of the scene controller: its name and whether it takes a text.
struct EditSceneMessageRoute {
  std::string_view method;
  bool takesText;
};
const std::vector<EditSceneMessageRoute>& EditSceneMessageRoutes();

// Registers every route on `router` under `object`. While the edit scene is not launched
// (its root inactive) the messages are logged and dropped, as a host cannot reach an
// inactive scene.
void RegisterEditSceneMessageRoutes(vesk::MessageRouter& router, EditSceneMessageController& controller,
                                    const std::string& object = kEditSceneMessageControllerObject);

}  // namespace VeskEditEngine::Message
