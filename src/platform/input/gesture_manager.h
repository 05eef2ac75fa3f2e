#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/input/touch.h"

namespace vesk {

class GestureRecognizer;
class Runtime;

// Feeds the touches of each frame to the registered gesture recognizers, in the order
// they were added. A manager follows only touches it saw begin while it was enabled, so a
// finger held down through a disabled spell never turns into a gesture later.
//
// Recognizers are not owned: one unregisters itself when destroyed, and a manager that
// goes first detaches the ones still registered. Callbacks may add, remove or destroy
// recognizers and disable the manager; each change takes effect at once.
class GestureManager {
 public:
  // A manager fed by hand (ProcessTouches).
  GestureManager() = default;
  // A manager fed with `runtime`'s touches at the start of each of its frames, right
  // after the touches are applied.
  explicit GestureManager(Runtime& runtime);
  ~GestureManager();
  GestureManager(const GestureManager&) = delete;
  GestureManager& operator=(const GestureManager&) = delete;

  // The manager of `runtime`, created on first use.
  static GestureManager& Of(Runtime& runtime);
  // The manager of the runtime current on this thread; none without one.
  static GestureManager* Current();

  // Registers `recognizer` (moving it from another manager); adding it twice does nothing.
  void AddGestureRecognizer(GestureRecognizer& recognizer);
  void RemoveGestureRecognizer(GestureRecognizer& recognizer);
  std::span<GestureRecognizer* const> gestureRecognizers() const { return recognizers_; }

  // Disabling resets every recognizer without events and ignores touches until enabled.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // One frame of touches, as the runtime's input lists them.
  void ProcessTouches(std::span<const Touch> touches);

 private:
  bool IsRegistered(const GestureRecognizer* recognizer) const;

  std::vector<GestureRecognizer*> recognizers_;
  std::vector<int32_t> knownFingers_;
  bool enabled_ = true;
};

}  // namespace vesk
