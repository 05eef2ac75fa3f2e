#pragma once

namespace vesk {
class Material;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace vesk::detail {

// Blits into `dest` (null: the screen) without touching the active target.
void Blit(Texture* source, RenderTexture* dest, Material* material, int pass);

}  // namespace vesk::detail
