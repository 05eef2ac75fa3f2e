#pragma once

#include <span>
#include <string_view>

// What the current context can do, queried once per context.
namespace vesk::gl {

int MaxTextureSize();
// vec4 uniforms a vertex stage may declare; OpenGL ES 3.0 guarantees only 256, so large
// tables (reshaping control points) go into a float texture beyond this.
int MaxVertexUniformVectors();
bool HasExtension(std::string_view name);

// Known driver gaps and how the engine works around them. Every entry is documented in
// the table in capabilities.cpp; `active` tells whether it applies to this context.
struct Workaround {
  std::string_view name;
  std::string_view reason;
  bool active;
};
std::span<const Workaround> Workarounds();
bool WorkaroundActive(std::string_view name);

// Forgets what was queried; the next call asks the (new) current context.
void ResetCapabilities();

}  // namespace vesk::gl
