#pragma once

#include "platform/math/vector.h"

namespace vesk {
class RenderTexture;
}

// Internal: binding render targets for drawing. Null means the screen target.
namespace vesk::detail {

// Binds the target's framebuffer with a full-size viewport and returns its size;
// (0, 0) when it cannot be made. A missing screen is logged (once) only when
// `forDrawing`: merely making no target active is not an error.
Vector2Int BindTarget(RenderTexture* target, bool forDrawing = true);
// Size of a target (or of the screen for null) without binding it.
Vector2Int TargetSize(RenderTexture* target);
// Rebinds whatever RenderTexture::active() names, after drawing elsewhere.
void RebindActive();
// Whether `target` is what null means right now (the screen target).
RenderTexture* ScreenTarget();

}  // namespace vesk::detail
