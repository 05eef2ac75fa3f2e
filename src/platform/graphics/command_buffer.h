#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target_set.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/tracked.h"
#include "platform/math/color.h"
#include "platform/math/matrix.h"

namespace vesk {

// Recorded drawing as plain data: inspectable and replayable (a camera replays its lists
// every frame). Commands refer to targets, meshes and materials without owning them; a
// command whose object has been destroyed since is skipped, logged once.
namespace command {

struct SetRenderTarget {
  WeakRef<RenderTexture> target;
  bool cameraTarget = false;  // the target of the camera running the list
};
struct SetRenderTargets {
  WeakRef<RenderTargetSet> targets;
};
struct ClearRenderTarget {
  bool clearDepth = false, clearColor = true;
  Color color;
};
struct SetViewport {
  Rect rect;  // pixels of the current target, from its bottom left
};
struct Blit {
  WeakRef<Texture> source;        // empty: the material's own main texture
  WeakRef<RenderTexture> dest;    // empty: the camera's target
  WeakRef<Material> material;     // empty: plain copy
  int pass = -1;
  Rect destRect;                  // pixels of dest the quad covers; empty: all of it
};
struct CopyTexture {
  WeakRef<Texture> source;
  WeakRef<RenderTexture> dest;
};
struct DrawMesh {
  WeakRef<Mesh> mesh;
  Matrix4x4 matrix;
  WeakRef<Material> material;
  int submesh = 0;
  int pass = -1;
  PropertySheet properties;  // the property block's values at recording time
};

}  // namespace command

using Command = std::variant<command::SetRenderTarget, command::SetRenderTargets, command::ClearRenderTarget,
                             command::SetViewport, command::Blit, command::CopyTexture, command::DrawMesh>;

class CommandBuffer final : public Tracked {
 public:
  explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}

  std::string name;

  // Following draws go to `target`; the viewport becomes the whole target.
  void SetRenderTarget(RenderTexture* target);
  void SetRenderTargetToCamera();
  // Following draws go to every target of `targets` at once (fragment output i to the
  // i-th); the viewport covers them. The set is let go of after the list has run.
  void SetRenderTargets(RenderTargetSet* targets);
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color);
  void SetViewport(const Rect& rect);
  // `dest` null: the camera's target. Afterwards draws go to the blit's destination.
  void Blit(Texture* source, RenderTexture* dest, Material* material = nullptr, int pass = -1);
  // The same quad drawn over `destRect` only (pixels of `dest` from its bottom left); the
  // rest of `dest` keeps its content. The material's uv mapping is the caller's.
  void BlitRegion(Texture* source, RenderTexture* dest, const Rect& destRect, Material* material, int pass = -1);
  // `dest` becomes `source` exactly, without a shader when the two are render targets of
  // one size and format (texture_copy.h); afterwards draws go to `dest`.
  void CopyTexture(Texture* source, RenderTexture* dest);
  void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int submesh = 0, int pass = -1,
                const MaterialPropertyBlock* properties = nullptr);
  void Clear();

  const std::vector<Command>& commands() const { return commands_; }
  size_t size() const { return commands_.size(); }
  bool empty() const { return commands_.empty(); }

  // Internal: replays into `cameraTarget` (null: the screen) with this view-projection.
  void Execute(const Matrix4x4& viewProjection, RenderTexture* cameraTarget) const;

 private:
  std::vector<Command> commands_;
  // Commands already reported as skipped, so a list replayed every frame logs once.
  mutable std::vector<bool> reported_;
};

}  // namespace vesk
