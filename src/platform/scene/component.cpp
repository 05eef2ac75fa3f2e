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
  live_ = shouldBeLive;
  if (live_) {
    OnEnable();
  } else {
    OnDisable();
  }
}

void Component::RunUpdate() {
  if (!isActiveAndEnabled()) return;
  if (!started_) {
    started_ = true;
    Start();
    if (!isActiveAndEnabled()) return;
  }
  Update();
}

}  // namespace vesk
