/*
 * Resolves which ContextState a call works on: the one set by the innermost open Scope on this
 * thread, else one shared default.
 */
#include "platform/gl/context_state.h"

namespace vesk::gl {
namespace {

thread_local ContextState* current = nullptr;

// Never destroyed: objects destroyed late at exit still count into it.
ContextState& DefaultState() {
  static ContextState* state = new ContextState();
  return *state;
}

}  // namespace

ContextState& ContextState::Current() { return current != nullptr ? *current : DefaultState(); }

// Keeps the pointer it replaces, so nested scopes must close in reverse order, and `state` must
// outlive the scope.
ContextState::Scope::Scope(ContextState& state) : previous_(current) { current = &state; }

ContextState::Scope::~Scope() { current = previous_; }

LiveCounts ContextState::liveObjects() const {
  auto n = [this](ObjectKind k) { return liveByKind[static_cast<size_t>(k)]; };
  return {n(ObjectKind::Texture),     n(ObjectKind::Framebuffer), n(ObjectKind::Renderbuffer),
          n(ObjectKind::Buffer),      n(ObjectKind::VertexArray), n(ObjectKind::Program),
          n(ObjectKind::Shader)};
}

}  // namespace vesk::gl
