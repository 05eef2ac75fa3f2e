#include "platform/graphics/graphics_state.h"

#include "platform/gl/egl_context.h"

#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"

namespace vesk {
namespace {

thread_local GraphicsState* current = nullptr;

void ReleaseDefaultIn(void* nativeContext);

// Never destroyed: at exit its GL objects would outlive the context they were made in.
// It belongs to the first context it is used in; when code outside any engine destroys
// that context and makes another (a benchmark body run twice), it starts anew there.
GraphicsState& DefaultState() {
  static GraphicsState* state = [] {
    gl::EglContext::SetBeforeDestroyHook(&ReleaseDefaultIn);
    return new GraphicsState();
  }();
  if (state->nativeContext == nullptr) state->nativeContext = gl::EglContext::CurrentNative();
  return *state;
}

void ReleaseDefaultIn(void* nativeContext) {
  GraphicsState& state = DefaultState();
  if (state.nativeContext != nativeContext) return;
  const GraphicsState::Scope scope(state);
  state.ReleaseCached();
  state.temporaries.clear();
  state.screen = {};
  state.activeTarget = {};
  state.screenSizeReported = false;
  state.nativeContext = nullptr;
}

}  // namespace

GraphicsState::GraphicsState() = default;

GraphicsState::~GraphicsState() {
  // Whatever dies here counts out of this state, not the caller's.
  const Scope scope(*this);
  ReleaseCached();
  temporaries.clear();
}

GraphicsState& GraphicsState::Current() { return current != nullptr ? *current : DefaultState(); }

GraphicsState::Scope::Scope(GraphicsState& state) : previous_(current), gl_(state.gl()) {
  current = &state;
}

GraphicsState::Scope::~Scope() { current = previous_; }

void GraphicsState::ReleaseCached() {
  copyMaterial.reset();
  blitQuad.reset();
  std::erase_if(temporaries, [](const Temporary& t) { return !t.inUse; });
  shaders.clear();
  reservedTextures.reset();
}

}  // namespace vesk
