/*
 * Passes each frame's touches through a filter of known fingers and hands the result to every
 * registered recognizer. With a runtime this happens in a frame-start hook, otherwise when
 * ProcessTouches is called. The recognizer list and each recognizer's manager_ pointer mirror each
 * other and must change together, because a recognizer's destructor relies on manager_ to
 * unregister itself.
 */
#include "platform/input/gesture_manager.h"

#include <algorithm>

#include "platform/input/gesture_recognizer.h"
#include "platform/input/input_state.h"
#include "platform/runtime/runtime.h"

namespace vesk {

GestureManager::GestureManager(Runtime& runtime) {
  // The input registers its frame-start hook first, so touches are applied before this
  // manager reads them.
  InputState& input = InputState::Of(runtime);
  runtime.AddFrameStartHook([this, &input] { ProcessTouches(input.touches()); });
}

GestureManager::~GestureManager() {
  // Without this, a recognizer that outlives the manager would call back into a destroyed object
  // from its own destructor.
  for (GestureRecognizer* r : recognizers_) r->manager_ = nullptr;
}

GestureManager& GestureManager::Of(Runtime& runtime) { return runtime.Service<GestureManager>(); }

GestureManager* GestureManager::Current() {
  Runtime* runtime = Runtime::Current();
  return runtime ? &Of(*runtime) : nullptr;
}

void GestureManager::AddGestureRecognizer(GestureRecognizer& recognizer) {
  if (recognizer.manager_ == this) return;
  // A recognizer has one manager_, so the old manager must drop it first or it would keep a
  // pointer that nobody erases.
  if (recognizer.manager_) recognizer.manager_->RemoveGestureRecognizer(recognizer);
  recognizer.manager_ = this;
  recognizers_.push_back(&recognizer);
}

void GestureManager::RemoveGestureRecognizer(GestureRecognizer& recognizer) {
  if (recognizer.manager_ != this) return;
  recognizer.manager_ = nullptr;
  std::erase(recognizers_, &recognizer);
}

bool GestureManager::IsRegistered(const GestureRecognizer* recognizer) const {
  return std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end();
}

void GestureManager::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Cleared in both directions, so a finger must send a new Began after the switch to be followed.
  knownFingers_.clear();
  if (!enabled) {
    for (GestureRecognizer* r : recognizers_) r->Reset();
  }
}

void GestureManager::ProcessTouches(std::span<const Touch> touches) {
  if (!enabled_) return;
  std::vector<Touch> frame;
  for (const Touch& t : touches) {
    const bool known = std::find(knownFingers_.begin(), knownFingers_.end(), t.fingerId) != knownFingers_.end();
    if (!known && t.phase == TouchPhase::Began) knownFingers_.push_back(t.fingerId);
    // A finger first seen as Moved or Stationary is left out and stays unknown until it begins
    // again.
    if (known || t.phase == TouchPhase::Began) frame.push_back(t);
  }
  // Fingers that lift this frame are forgotten once the recognizers have seen them go.
  std::erase_if(knownFingers_, [&](int32_t id) {
    auto it = std::find_if(frame.begin(), frame.end(), [&](const Touch& t) { return t.fingerId == id; });
    // A known finger that is missing from the frame is forgotten too.
    return it == frame.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled;
  });
  // Callbacks may change the list; work on a copy.
  const std::vector<GestureRecognizer*> snapshot = recognizers_;
  // A recognizer added by a callback is not in the copy and gets its first touches next frame.
  for (GestureRecognizer* r : snapshot) {
    if (!enabled_) break;
    // An earlier callback may have destroyed `r`, so its address is looked up in the live list
    // before it is dereferenced.
    if (IsRegistered(r)) r->ProcessTouches(frame);
  }
}

}  // namespace vesk
