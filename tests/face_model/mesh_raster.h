#pragma once

#include <span>
#include <vector>

#include "platform/io/image.h"
#include "platform/math/vector.h"

namespace face_test {

// A small CPU stand-in for drawing a face mesh with a texture: every triangle is filled
// with `texture` sampled (bilinear) at the interpolated texture coordinates. Positions are
// in canvas pixel space of a width x height picture (origin at its centre, y up).
void DrawTexturedMesh(vesk::Image& target, std::span<const vesk::Vector3> vertices,
                      std::span<const vesk::Vector2> uvs, std::span<const int> triangles,
                      const vesk::Image& texture);

// The mesh's edges drawn in one colour.
void DrawMeshEdges(vesk::Image& target, std::span<const vesk::Vector3> vertices, std::span<const int> triangles,
                   const uint8_t rgba[4]);

// Channel `channel` of `image` at canvas point p (origin at the centre), 0..1.
float ChannelAt(const vesk::Image& image, vesk::Vector2 p, int channel);
// Channel of a texture at texture coordinate uv, bilinear, 0..1.
float SampleChannel(const vesk::Image& texture, vesk::Vector2 uv, int channel);

}  // namespace face_test
