/*
 * Resolves which target a draw lands in, draws textured quads into it and keeps the screen
 * settings. Blit picks a material, copies the source first if it is also the target, binds the
 * target and hands a cached quad to DrawMesh. A null target means the screen target, or the
 * default framebuffer when there is none. The detail functions leave the active target alone; the
 * public Blit and Copy set it afterwards. Settings and cached objects live in the GraphicsState
 * current on the thread, so the same call can act on different screens.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/blit.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/draw_call.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_copy.h"
#include "platform/log/log.h"

namespace vesk {
namespace {

GraphicsState& State() { return GraphicsState::Current(); }

// Built on first use and again after ReleaseCached has dropped it. Positions run from 0 to 1 and
// equal the uvs, which is the square Blit's projection expects; Mesh::CreateQuad is centred on the
// origin and would not fit. Vertices go in first because the uvs and indices are checked against
// their count.
Mesh& BlitQuad() {
  std::unique_ptr<Mesh>& blitQuad = State().blitQuad;
  if (!blitQuad) {
    blitQuad = std::make_unique<Mesh>();
    blitQuad->name = "Blit quad";
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int triangles[] = {0, 1, 2, 0, 2, 3};
    blitQuad->SetVertices(corners);
    blitQuad->SetUVs(0, uvs);
    blitQuad->SetTriangles(triangles);
  }
  return *blitQuad;
}

// A failed lookup caches nothing, so the next call searches again; until then a Blit without a
// material draws nothing.
Material* CopyMaterial() {
  std::unique_ptr<Material>& copyMaterial = State().copyMaterial;
  if (!copyMaterial) {
    auto shader = Shader::Find("Hidden/BlitCopy");
    if (!shader) return nullptr;
    copyMaterial = std::make_unique<Material>(std::move(shader));
  }
  return copyMaterial.get();
}

}  // namespace

namespace detail {

RenderTexture* ScreenTarget() { return State().screen.get(); }

Vector2Int TargetSize(RenderTexture* target) {
  if (target == nullptr) target = ScreenTarget();
  if (target != nullptr) return {target->width(), target->height()};
  return State().defaultFramebufferSize;
}

// Returns the size bound, or {0, 0} when there is nothing to draw into; callers test x for that. A
// target without a framebuffer leaves the previous binding and viewport as they were.
Vector2Int BindTarget(RenderTexture* target, bool forDrawing) {
  if (target == nullptr) target = ScreenTarget();
  if (target != nullptr) {
    const uint32_t framebuffer = target->framebufferId();
    if (framebuffer == 0) return {0, 0};
    gl::state::BindFramebuffer(framebuffer);
    gl::state::SetViewport({0, 0, target->width(), target->height()});
    return {target->width(), target->height()};
  }
  GraphicsState& state = State();
  const Vector2Int defaultFramebufferSize = state.defaultFramebufferSize;
  if (defaultFramebufferSize.x <= 0 || defaultFramebufferSize.y <= 0) {
    gl::state::BindFramebuffer(0);
    if (!forDrawing) return {0, 0};
    // Logged once, not on every frame; setting a screen target or size arms the message again.
    if (!state.screenSizeReported) log::error("Graphics: no screen target and no screen size; nothing drawn to the screen");
    state.screenSizeReported = true;
    return {0, 0};
  }
  gl::state::BindFramebuffer(0);
  gl::state::SetViewport({0, 0, defaultFramebufferSize.x, defaultFramebufferSize.y});
  return defaultFramebufferSize;
}

void RebindActive() { BindTarget(RenderTexture::active(), false); }

void Blit(Texture* source, RenderTexture* dest, Material* material, int pass, const Rect& destRect) {
  Material* m = material != nullptr ? material : CopyMaterial();
  if (m == nullptr) return;
  RenderTexture* target = dest != nullptr ? dest : ScreenTarget();
  // Reading and writing one texture in a draw is undefined: go through a copy.
  TemporaryRenderTexture copy;
  if (source != nullptr && source == target) {
    // The inner Blit must run before the main texture is set below: with a null material both
    // calls share the copy material, and the inner one points it at the source. It cannot recurse
    // further, since its target is the new temporary.
    copy = TemporaryRenderTexture(target->width(), target->height(), 0, target->format());
    if (!copy) return;
    Blit(source, copy.get(), nullptr, 0);
  }
  if (source != nullptr) m->SetMainTexture(copy ? copy.get() : source);
  if (BindTarget(dest).x != 0) {
    // BindTarget has just set the viewport to the whole target, so the narrower one must come
    // after it. An empty rectangle keeps the full target; an x of 10.6 becomes pixel 11.
    if (destRect.width > 0 && destRect.height > 0) {
      gl::state::SetViewport({static_cast<int>(std::lround(destRect.x)), static_cast<int>(std::lround(destRect.y)),
                              static_cast<int>(std::lround(destRect.width)),
                              static_cast<int>(std::lround(destRect.height))});
    }
    // Maps 0..1 to clip space -1..1, so x = 0.25 lands at -0.5 and the quad fills the viewport.
    static const Matrix4x4 unitSquareToClip = Matrix4x4::Ortho(0, 1, 0, 1, -1, 1);
    DrawMesh(BlitQuad(), Matrix4x4::identity(), unitSquareToClip, *m, pass, nullptr);
  }
  // The temporary ends with this call, so the material must not keep pointing at it.
  if (copy) m->SetMainTexture(source);
}

}  // namespace detail

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int pass) {
  detail::Blit(source, dest, material, pass);
  RenderTexture::SetActive(dest);
}

void Graphics::Copy(Texture* source, RenderTexture* dest) {
  detail::CopyTexture(source, dest);
  RenderTexture::SetActive(dest);
}

void Graphics::ExecuteCommandBuffer(const CommandBuffer& commands) {
  commands.Execute(Matrix4x4::identity(), RenderTexture::active());
  detail::RebindActive();
}

void Graphics::SetScreenTarget(RenderTexture* target) {
  State().screen = target;
  State().screenSizeReported = false;
}

RenderTexture* Graphics::screenTarget() { return detail::ScreenTarget(); }

void Graphics::SetScreenSize(int width, int height) {
  State().defaultFramebufferSize = {width, height};
  State().screenSizeReported = false;
}

Vector2Int Graphics::screenSize() { return detail::TargetSize(nullptr); }

// Negative budgets become 0, which stands for the decoder's default.
void Graphics::SetMaxImagePixels(int64_t pixels) { State().maxImagePixels = std::max<int64_t>(pixels, 0); }

int64_t Graphics::maxImagePixels() { return State().maxImagePixels; }

void Graphics::ReleaseCachedResources() { State().ReleaseCached(); }

void Graphics::ResetState() {
  // The cache is resynced first; otherwise the rebind would be judged against bindings that
  // foreign code has already changed.
  gl::state::ResetState();
  detail::RebindActive();
}

void Graphics::Flush() { gl::Flush(); }
void Graphics::Finish() { gl::Finish(); }

}  // namespace vesk
