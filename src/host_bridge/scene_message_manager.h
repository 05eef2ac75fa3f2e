#pragma once

namespace VeskEditEngine {

// What EditController needs of the component on the edit scene's root: the scene
// controller releases everything in CleanUp and prepares a new session in Preload.
class ISceneMessageManager {
 public:
  virtual ~ISceneMessageManager() = default;
  virtual void CleanUp() = 0;
  virtual void Preload() = 0;
};

}  // namespace VeskEditEngine
