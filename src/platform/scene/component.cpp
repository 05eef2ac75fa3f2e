/*
 * Turns changes of the enabled flag and of hierarchy activity into paired callbacks, and starts a
 * component once before its first update.
 */
#include "platform/scene/component.h"

#include "platform/scene/scene_object.h"

namespace vesk {

void Component::SetEnabled(bool enabled) {
  enabled_ = enabled;
  RefreshActivity();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ != nullptr && owner_->activeInHierarchy();
}

void Component::RefreshActivity() {
  const bool shouldBeLive = isActiveAndEnabled();
  if (shouldBeLive == live_) return;
  // Stored before the callback, so a nested SetEnabled compares against the new state.
  live_ = shouldBeLive;
  if (live_) {
    OnEnable();
  } else {
    OnDisable();
  }
}

bool Component::RunStart() {
  if (!isActiveAndEnabled()) return false;
  if (!started_) {
    started_ = true;
    Start();
  }
  return isActiveAndEnabled();
}

void Component::RunUpdate() {
  if (RunStart()) Update();
}

}  // namespace vesk
