#pragma once

#include "platform/math/matrix.h"

namespace vesk {
class Mesh;
class Material;
class PropertySheet;
}  // namespace vesk

// Internal: the one routine every draw goes through (blits, command lists, cameras).
namespace vesk::detail {

class ShaderVariant;

// Makes `variant` the program in use and feeds its uniforms from `material` (then shader
// defaults), as a draw with that material does.
void BindMaterialUniforms(const ShaderVariant& variant, Material& material, const Matrix4x4& objectToWorld,
                          const Matrix4x4& viewProjection);

// Draws `mesh` with pass `pass` of `material` (-1: every pass in order) into the bound
// target. Values come from `block` first, then the material, then shader defaults.
// Skips, without a crash, what cannot be drawn (no shader, a variant that does not
// compile, an empty mesh).
void DrawMesh(Mesh& mesh, const Matrix4x4& objectToWorld, const Matrix4x4& viewProjection, Material& material,
              int pass, const PropertySheet* block);

}  // namespace vesk::detail
