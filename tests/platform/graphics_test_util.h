/*
 * Gives the graphics tests a solid-colour material, pixel read-back and readable failure output. A
 * test typically paints a target with SolidMaterial, draws over it, then passes the target through
 * ReadBack and PixelAt to get one Color32 to compare. The printing functions sit in namespace
 * vesk, beside the types they print, because that is where googletest finds them.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/live_objects.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/math/color.h"
#include "support/gl_test_context.h"

// Small shaders and read-back helpers shared by the graphics tests.
namespace vesk::test {

// Fills with the colour "_Color".
inline constexpr const char* kSolidShader = R"(
uniform vec4 _Color;
#vertex
void main() { gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }
#fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
)";

// Built on the first call and kept until the program ends, so all solid materials share one
// shader.
inline std::shared_ptr<Shader> SolidShader() {
  static std::shared_ptr<Shader> shader = Shader::FromSource("Test/Solid", kSolidShader);
  return shader;
}

inline std::unique_ptr<Material> SolidMaterial(const Color& color) {
  auto m = std::make_unique<Material>(SolidShader());
  m->SetColor("_Color", color);
  return m;
}

inline Image ReadBack(RenderTexture& target) {
  return ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

inline Color32 PixelAt(const Image& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Adding 0.5 before the cast rounds to nearest: 0.25 gives 64.25 and so 64. Channels must lie
// within 0 to 1, as nothing here clamps them.
inline Color32 C32(const Color& c) {
  auto b = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace vesk::test

namespace vesk {
inline std::ostream& operator<<(std::ostream& os, const Color32& c) {
  // The casts matter: uint8_t streams as a character, not as a number.
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
inline void PrintTo(const GraphicsLiveCounts& c, std::ostream* os) {
  *os << "{render textures " << c.renderTextures << ", textures " << c.textures2D << ", materials " << c.materials
      << ", meshes " << c.meshes << ", shaders " << c.shaders << "}";
}
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}
}  // namespace vesk
