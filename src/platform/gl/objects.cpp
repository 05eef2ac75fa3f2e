#include "platform/gl/objects.h"

#include <array>
#include <atomic>

#include "platform/gl/context_state.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"

namespace vesk::gl {
namespace {

// Over every context of the process; each context's own counts are in its ContextState.
std::array<std::atomic<int>, 7> counts{};

std::atomic<int>& CounterOf(ObjectKind kind) { return counts[static_cast<size_t>(kind)]; }

void Count(ObjectKind kind, int delta) {
  CounterOf(kind) += delta;
  ContextState::Current().liveByKind[static_cast<size_t>(kind)] += delta;
}

}  // namespace

LiveCounts LiveObjects() {
  auto n = [](ObjectKind k) { return CounterOf(k).load(); };
  return {n(ObjectKind::Texture),     n(ObjectKind::Framebuffer), n(ObjectKind::Renderbuffer),
          n(ObjectKind::Buffer),      n(ObjectKind::VertexArray), n(ObjectKind::Program),
          n(ObjectKind::Shader)};
}

namespace detail {

uint32_t Generate(ObjectKind kind, uint32_t arg) {
  GLuint id = 0;
  switch (kind) {
    case ObjectKind::Texture: glGenTextures(1, &id); break;
    case ObjectKind::Framebuffer: glGenFramebuffers(1, &id); break;
    case ObjectKind::Renderbuffer: glGenRenderbuffers(1, &id); break;
    case ObjectKind::Buffer: glGenBuffers(1, &id); break;
    case ObjectKind::VertexArray: glGenVertexArrays(1, &id); break;
    case ObjectKind::Program: id = glCreateProgram(); break;
    case ObjectKind::Shader: id = glCreateShader(arg); break;
  }
  if (id != 0) Count(kind, 1);
  return id;
}

void Delete(ObjectKind kind, uint32_t id) {
  if (id == 0) return;
  // GL unbinds a deleted name; the cache must forget it too, or a later object that
  // reuses the name would be taken as already bound.
  state::Forget(kind, id);
  switch (kind) {
    case ObjectKind::Texture: glDeleteTextures(1, &id); break;
    case ObjectKind::Framebuffer: glDeleteFramebuffers(1, &id); break;
    case ObjectKind::Renderbuffer: glDeleteRenderbuffers(1, &id); break;
    case ObjectKind::Buffer: glDeleteBuffers(1, &id); break;
    case ObjectKind::VertexArray: glDeleteVertexArrays(1, &id); break;
    case ObjectKind::Program: glDeleteProgram(id); break;
    case ObjectKind::Shader: glDeleteShader(id); break;
  }
  Count(kind, -1);
}

}  // namespace detail
}  // namespace vesk::gl
