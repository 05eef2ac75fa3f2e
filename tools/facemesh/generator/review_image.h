#pragma once

#include <cstddef>
#include <vector>

#include "platform/io/image.h"
#include "platform/math/vector.h"

namespace facemesh {

// Review pictures: the meshes drawn over the mask images in the layout.
void DrawLine(vesk::Image& image, vesk::Vector2 a, vesk::Vector2 b, const uint8_t rgba[4]);
// Triangles (three indices each) of points in 0..1 texture space, drawn over `image`.
void DrawMesh(vesk::Image& image, const std::vector<vesk::Vector2>& uv, const std::vector<int>& triangles,
              const uint8_t rgba[4]);
// The three masks blended into one picture: skin grey, then every other channel in its
// own colour.
vesk::Image CompositeMasks(const vesk::Image& mask1, const vesk::Image& mask2, const vesk::Image& mask3);

}  // namespace facemesh
