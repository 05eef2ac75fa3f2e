/*
 * Draws into several colour targets at once through one framebuffer of its own. SetTargets checks
 * the list and stores weak references; Bind checks them again, since targets can be destroyed or
 * resized in between, then attaches their textures. Unbind drops the framebuffer, and the next
 * Bind makes a new one.
 */
#include "platform/graphics/render_target_set.h"

#include <algorithm>
#include <string>

#include "platform/gl/draw_targets_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

namespace vesk {

RenderTargetSet::RenderTargetSet(std::initializer_list<RenderTexture*> targets) { SetTargets(targets); }

bool RenderTargetSet::SetTargets(std::initializer_list<RenderTexture*> targets) {
  const auto refuse = [](const std::string& why) {
    log::error("Render target set: " + why + "; the set keeps its targets");
    return false;
  };
  if (targets.size() == 0 || targets.size() > size_t(kMaxTargets)) {
    return refuse(std::to_string(targets.size()) + " targets (1 to " + std::to_string(kMaxTargets) + " draw at once)");
  }
  const RenderTexture* first = *targets.begin();
  for (const RenderTexture* t : targets) {
    // The null test comes before any use of width(), and the first target is tested in the first
    // round, so first is not null when the sizes are compared.
    if (t == nullptr) return refuse("a null target");
    if (std::count(targets.begin(), targets.end(), t) > 1) return refuse("'" + t->name + "' named twice");
    if (t->width() != first->width() || t->height() != first->height()) {
      return refuse("'" + t->name + "' is " + std::to_string(t->width()) + " x " + std::to_string(t->height()) +
                    ", not " + std::to_string(first->width()) + " x " + std::to_string(first->height()));
    }
  }
  targets_.assign(targets.begin(), targets.end());
  // A new list may log its own failure once.
  reported_ = false;
  return true;
}

bool RenderTargetSet::Holds(std::initializer_list<RenderTexture*> targets) const {
  // Compares lengths too. A destroyed target reads as null, so it matches no live one.
  return std::equal(targets.begin(), targets.end(), targets_.begin(), targets_.end(),
                    [](RenderTexture* t, const WeakRef<RenderTexture>& held) { return held.get() == t; });
}

Vector2Int RenderTargetSet::Bind() {
  const auto fail = [&](const std::string& why) {
    // Bind may run every frame, so only the first failure is logged until SetTargets succeeds
    // again.
    if (!reported_) log::error("Render target set: " + why + "; nothing drawn into it");
    reported_ = true;
    return Vector2Int{0, 0};
  };
  if (targets_.empty()) return fail("no targets");
  uint32_t textures[kMaxTargets] = {};
  Vector2Int size{0, 0};
  for (size_t i = 0; i < targets_.size(); ++i) {
    RenderTexture* t = targets_[i].get();
    if (t == nullptr) return fail("target " + std::to_string(i) + " no longer exists");
    if (i == 0) size = {t->width(), t->height()};
    if (t->width() != size.x || t->height() != size.y) return fail("'" + t->name + "' changed size");
    // Asking for the id creates the target's memory if needed; 0 means that failed.
    textures[i] = t->nativeTextureId();
    if (textures[i] == 0) return fail("'" + t->name + "' cannot be made");
  }
  if (!framebuffer_) framebuffer_ = gl::Framebuffer::Create();
  // Attached anew on each Bind because a target released and made again, or swapped with another,
  // has a different texture.
  if (!gl::AttachColorTargets(framebuffer_, std::span(textures, targets_.size()))) {
    return fail("the driver cannot draw into these " + std::to_string(targets_.size()) + " targets together");
  }
  gl::state::SetViewport({0, 0, size.x, size.y});
  return size;
}

void RenderTargetSet::Unbind() {
  if (!framebuffer_) return;
  // Read before the reset, which gives up the id. Deleting a bound framebuffer leaves GL on the
  // default one, so the active target must be bound again.
  const bool wasBound = gl::state::boundFramebuffer() == framebuffer_.id();
  framebuffer_.reset();
  if (wasBound) detail::RebindActive();
}

}  // namespace vesk
