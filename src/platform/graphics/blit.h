#pragma once

#include "platform/math/vector.h"

namespace vesk {
class Material;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace vesk::detail {

// Blits into `dest` (null: the screen) without touching the active target.
// With a `destRect` of positive size the quad covers only those pixels of `dest` (from its
// bottom left) and the rest of `dest` is not touched.
void Blit(Texture* source, RenderTexture* dest, Material* material, int pass, const Rect& destRect = {});

}  // namespace vesk::detail
