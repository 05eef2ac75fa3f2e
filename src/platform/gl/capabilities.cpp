#include "platform/gl/capabilities.h"

#include <optional>
#include <string>

#include "platform/gl/context_state.h"
#include "platform/gl/gl_headers.h"

namespace vesk::gl {
namespace {

using Queried = ContextState::Capabilities;

const Queried& Get() {
  std::optional<Queried>& queried = ContextState::Current().capabilities;
  if (queried) return *queried;
  Queried q;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  q.maxTextureSize = size;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &size);
  q.maxVertexUniformVectors = size;
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    if (auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i))) q.extensions.insert(e);
  }
  auto has = [&](const char* e) { return q.extensions.count(e) != 0; };

  // The one table of driver workarounds.
  q.workarounds = {{
      // OpenGL ES 3.0 can sample half and float textures but renders into them only with
      // these extensions; such render targets are then made as 8-bit RGBA instead.
      {"float-render-target-as-rgba8",
       "no EXT_color_buffer_float / EXT_color_buffer_half_float: float render targets become RGBA8",
       !has("GL_EXT_color_buffer_float") && !has("GL_EXT_color_buffer_half_float")},
      // 32-bit float textures filter linearly only with OES_texture_float_linear; without it
      // bilinear sampling of them returns black, so they are sampled with point filtering.
      {"float32-point-filter", "no OES_texture_float_linear: 32-bit float textures use point filtering",
       !has("GL_OES_texture_float_linear")},
  }};
  queried = std::move(q);
  return *queried;
}

}  // namespace

int MaxTextureSize() { return Get().maxTextureSize; }

int MaxVertexUniformVectors() { return Get().maxVertexUniformVectors; }

bool HasExtension(std::string_view name) { return Get().extensions.count(std::string(name)) != 0; }

std::span<const Workaround> Workarounds() { return Get().workarounds; }

bool WorkaroundActive(std::string_view name) {
  for (const auto& w : Get().workarounds) {
    if (w.name == name) return w.active;
  }
  return false;
}

void ResetCapabilities() { ContextState::Current().capabilities.reset(); }

}  // namespace vesk::gl
