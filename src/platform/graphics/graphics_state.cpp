#include "platform/graphics/graphics_state.h"

#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"

namespace vesk {
namespace {

thread_local GraphicsState* current = nullptr;

// Never destroyed: at exit its GL objects would outlive the context they were made in.
GraphicsState& DefaultState() {
  static GraphicsState* state = new GraphicsState();
  return *state;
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
}

}  // namespace vesk
