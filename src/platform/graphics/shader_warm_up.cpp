/*
 * Blits a small blank picture through variant 0 of each pass of the named shaders, then flushes.
 * Shaders that are not found and passes without that variant are passed over, so one failure does
 * not stop the rest.
 */
#include "platform/graphics/shader_warm_up.h"

#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/shader_variant.h"
#include "platform/graphics/texture_2d.h"

namespace vesk {

void WarmUpShaders(std::span<const std::string_view> names) {
  if (names.empty()) return;
  // Declared before the temporary target, so it is destroyed after it: the former target is put
  // back once the temporary one is gone.
  const ActiveTargetScope restore(RenderTexture::active());
  TemporaryRenderTexture target(4, 4);
  if (!target) return;
  // The pictures a component draws are 8-bit RGBA, read filtered and clamped.
  Texture2D picture(4, 4);
  picture.SetWrapMode(TextureWrapMode::Clamp);
  // The constructor has zeroed the pixels, so this uploads transparent black.
  picture.Apply();
  for (std::string_view name : names) {
    std::shared_ptr<Shader> shader = Shader::Find(name);
    if (!shader) continue;
    Material material(shader);
    for (int pass = 0; pass < shader->passCount(); ++pass) {
      const detail::ShaderVariant* variant = shader->Variant(pass, 0);
      if (variant == nullptr) continue;
      for (const detail::BoundUniform& u : variant->uniforms()) {
        if (u.role == detail::UniformRole::Sampler) material.SetTexture(u.propertyId, &picture);
      }
      Graphics::Blit(&picture, target.get(), &material, pass);
    }
  }
  Graphics::Flush();
}

}  // namespace vesk
