#pragma once

#include <initializer_list>
#include <vector>

#include "platform/gl/objects.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"

namespace vesk {

class RenderTexture;

// Colour render targets of one size that the same draws write at once: a fragment
// shader's output at location i lands in the i-th target. Two pictures drawn through one
// mesh then cost one pass instead of two (the vertex stage, the rasteriser and the shared
// texture coordinates run once). Refers to its targets without owning them; a command
// list names a set through SetRenderTargets.
class RenderTargetSet final : public Tracked {
 public:
  static constexpr int kMaxTargets = 4;  // every OpenGL ES 3.0 device draws into 4

  RenderTargetSet() = default;
  explicit RenderTargetSet(std::initializer_list<RenderTexture*> targets);

  // False, with one log line and no change, for no targets, more than kMaxTargets, a null
  // one, one named twice, or sizes that differ.
  bool SetTargets(std::initializer_list<RenderTexture*> targets);
  size_t count() const { return targets_.size(); }
  // Whether the set holds these targets, in this order.
  bool Holds(std::initializer_list<RenderTexture*> targets) const;

  // Binds the set for drawing, with a viewport over all of it, making its targets' memory
  // first; returns its size. (0, 0), with one log line, when a target is gone, has
  // changed size or cannot be made, or the driver refuses the combination.
  Vector2Int Bind();
  // Lets go of the framebuffer, which holds on to its targets' GPU memory even after they
  // are released; the next Bind makes it again. A command list does this after its draws.
  void Unbind();

 private:
  std::vector<WeakRef<RenderTexture>> targets_;
  gl::Framebuffer framebuffer_;
  bool reported_ = false;
};

}  // namespace vesk
