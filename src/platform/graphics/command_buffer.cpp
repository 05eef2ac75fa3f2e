/*
 * Records rendering commands as values and replays them in order. The recording methods only
 * append to commands_; no GL work happens until Execute, which resolves the weak references and
 * dispatches on the command's type. During a replay targetValid tracks whether the last requested
 * target could be bound, and clears and mesh draws are dropped while it is false. Replaying leaves
 * the commands as they are, so a list can run again with another camera.
 */
#include "platform/graphics/command_buffer.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/blit.h"
#include "platform/graphics/draw_call.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/texture_copy.h"
#include "platform/log/log.h"

namespace vesk {

// Null does not mean the camera's target here: Execute skips such a command and drops the draws
// after it until a target is bound. SetRenderTargetToCamera is the call for that.
void CommandBuffer::SetRenderTarget(RenderTexture* target) { commands_.emplace_back(command::SetRenderTarget{target, false}); }

void CommandBuffer::SetRenderTargets(RenderTargetSet* targets) {
  commands_.emplace_back(command::SetRenderTargets{targets});
}

// Stores only the flag; the actual target is looked up at replay, so one list can serve cameras
// with different targets.
void CommandBuffer::SetRenderTargetToCamera() { commands_.emplace_back(command::SetRenderTarget{{}, true}); }

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color) {
  commands_.emplace_back(command::ClearRenderTarget{clearDepth, clearColor, color});
}

void CommandBuffer::SetViewport(const Rect& rect) { commands_.emplace_back(command::SetViewport{rect}); }

void CommandBuffer::Blit(Texture* source, RenderTexture* dest, Material* material, int pass) {
  // The empty rectangle stands for the whole destination.
  commands_.emplace_back(command::Blit{source, dest, material, pass, Rect{}});
}

void CommandBuffer::BlitRegion(Texture* source, RenderTexture* dest, const Rect& destRect, Material* material,
                               int pass) {
  commands_.emplace_back(command::Blit{source, dest, material, pass, destRect});
}

void CommandBuffer::CopyTexture(Texture* source, RenderTexture* dest) {
  commands_.emplace_back(command::CopyTexture{source, dest});
}

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int submesh, int pass,
                             const MaterialPropertyBlock* properties) {
  // A rejected draw records nothing, so size() does not change.
  if (submesh != 0) {
    log::error("Command list '" + name + "': meshes have only sub-mesh 0, not " + std::to_string(submesh));
    return;
  }
  command::DrawMesh draw{mesh, matrix, material, submesh, pass, {}};
  // Copies the values, so the caller may change or destroy the block after recording.
  if (properties != nullptr) draw.properties = properties->properties();
  commands_.emplace_back(std::move(draw));
}

void CommandBuffer::Clear() {
  commands_.clear();
  // The flags are indexed by command position; left over, they would silence warnings about the
  // new commands at those positions.
  reported_.clear();
}

void CommandBuffer::Execute(const Matrix4x4& viewProjection, RenderTexture* cameraTarget) const {
  // Commands may have been added since the last replay. Growing keeps the flags already set.
  if (reported_.size() < commands_.size()) reported_.resize(commands_.size(), false);
  auto skip = [&](size_t index, const char* what) {
    if (reported_[index]) return;
    reported_[index] = true;
    log::warning("Command list '" + name + "': command " + std::to_string(index) + " names " + what +
                 " that no longer exists; skipped");
  };

  // Quiet: a list usually names its own target before drawing.
  bool targetValid = detail::BindTarget(cameraTarget, false).x != 0;
  // Every set bound in this replay, listed once, so each is unbound once at the end.
  std::vector<RenderTargetSet*> sets;
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    if (auto* set = std::get_if<command::SetRenderTarget>(&c)) {
      RenderTexture* target = set->cameraTarget ? cameraTarget : set->target.get();
      if (!set->cameraTarget && target == nullptr) {
        // Draws meant for that target must not land in another one.
        skip(i, "a render target");
        targetValid = false;
        continue;
      }
      targetValid = detail::BindTarget(target).x != 0;
    } else if (auto* setMany = std::get_if<command::SetRenderTargets>(&c)) {
      RenderTargetSet* targets = setMany->targets.get();
      if (targets == nullptr) {
        skip(i, "a render target set");
        targetValid = false;
        continue;
      }
      targetValid = targets->Bind().x != 0;
      if (std::find(sets.begin(), sets.end(), targets) == sets.end()) sets.push_back(targets);
    } else if (auto* clear = std::get_if<command::ClearRenderTarget>(&c)) {
      // With no valid target, clearing would wipe whatever is still bound.
      if (targetValid) {
        gl::Clear(clear->clearColor, clear->clearDepth, clear->color.r, clear->color.g, clear->color.b,
                  clear->color.a);
      }
    } else if (auto* viewport = std::get_if<command::SetViewport>(&c)) {
      const Rect& r = viewport->rect;
      // Rounds to the nearest pixel instead of truncating: x = 10.6 becomes 11.
      gl::state::SetViewport({static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                              static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))});
    } else if (auto* blit = std::get_if<command::Blit>(&c)) {
      // Only stale references are skipped. Empty ones have a meaning in a blit: the material's own
      // texture, the camera's target or a plain copy.
      if (blit->source.stale()) { skip(i, "a source texture"); continue; }
      if (blit->dest.stale()) { skip(i, "a render target"); continue; }
      if (blit->material.stale()) { skip(i, "a material"); continue; }
      RenderTexture* dest = blit->dest.empty() ? cameraTarget : blit->dest.get();
      detail::Blit(blit->source.get(), dest, blit->material.get(), blit->pass, blit->destRect);
      // detail::Blit leaves the active target alone, so the destination is bound here for the
      // draws that follow.
      targetValid = detail::BindTarget(dest).x != 0;
    } else if (auto* copy = std::get_if<command::CopyTexture>(&c)) {
      // Unlike a blit, a copy has no default for either side, so empty references are skipped as
      // well as stale ones.
      if (copy->source.get() == nullptr) { skip(i, "a source texture"); continue; }
      if (copy->dest.get() == nullptr) { skip(i, "a render target"); targetValid = false; continue; }
      detail::CopyTexture(copy->source.get(), copy->dest.get());
      targetValid = detail::BindTarget(copy->dest.get()).x != 0;
    } else if (auto* draw = std::get_if<command::DrawMesh>(&c)) {
      Mesh* mesh = draw->mesh.get();
      Material* material = draw->material.get();
      // A mesh or material recorded as null is passed over silently; one destroyed since recording
      // is reported.
      if (mesh == nullptr) { if (draw->mesh.stale()) skip(i, "a mesh"); continue; }
      if (material == nullptr) { if (draw->material.stale()) skip(i, "a material"); continue; }
      // Checked after the references, so a lost mesh or material is reported even when there is no
      // target to draw into.
      if (!targetValid) continue;
      detail::DrawMesh(*mesh, draw->matrix, viewProjection, *material, draw->pass, &draw->properties);
    }
  }
  // Left until the end, because later commands may still draw into a set or bind it again.
  for (RenderTargetSet* targets : sets) targets->Unbind();
}

}  // namespace vesk
