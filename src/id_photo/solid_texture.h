#pragma once

#include <memory>

#include "platform/graphics/texture_2d.h"
#include "platform/math/color.h"

namespace VeskEditEngine::IDPhoto {

// A 4 x 4 texture of one colour, for masks switched off or not there yet.
inline std::unique_ptr<vesk::Texture2D> SolidTexture(vesk::Color32 color, const char* name) {
  auto texture = std::make_unique<vesk::Texture2D>(4, 4);
  std::vector<vesk::Color32> pixels(16, color);
  texture->SetPixels32(pixels);
  texture->Apply();
  texture->name = name;
  return texture;
}

}  // namespace VeskEditEngine::IDPhoto
