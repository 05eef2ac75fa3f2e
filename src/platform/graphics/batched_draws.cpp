/*
 * Merges consecutive draws of one shape with the same settings into a single growing mesh. Draw
 * compares each copy with what the last batch was recorded with, starts a new batch when something
 * differs, then appends the transformed vertices to the current one. The list only refers to the
 * batch mesh, so copies appended after its draw was recorded still belong to that draw.
 */
#include "platform/graphics/batched_draws.h"

#include <variant>

#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/mesh.h"

namespace vesk {
namespace {

bool SameValue(const PropertyValue& a, const PropertyValue& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, WeakRef<Texture>>) {
          // get() may be null on both sides, yet an empty reference and one whose texture was
          // destroyed count as different.
          return x.get() == y.get() && x.stale() == y.stale();
        } else if constexpr (std::is_same_v<T, Matrix4x4>) {
          return x.m == y.m;
        } else if constexpr (std::is_same_v<T, Vector4>) {
          return x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w;
        } else if constexpr (std::is_same_v<T, std::vector<Vector4>>) {
          if (x.size() != y.size()) return false;
          for (size_t i = 0; i < x.size(); ++i) {
            if (!(x[i].x == y[i].x && x[i].y == y[i].y && x[i].z == y[i].z && x[i].w == y[i].w)) return false;
          }
          return true;
        } else {
          return x == y;
        }
      },
      a);
}

bool SameSheet(const PropertySheet& a, const PropertySheet& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Entries are compared position by position; a mismatch merely starts another draw.
    const auto& [ida, va] = a.entries()[i];
    const auto& [idb, vb] = b.entries()[i];
    if (ida != idb || !SameValue(va, vb)) return false;
  }
  return true;
}

}  // namespace

DrawBatcher::DrawBatcher() = default;
DrawBatcher::~DrawBatcher() = default;

bool DrawBatcher::Continues(const CommandBuffer& list, const Mesh& shape, const Material* material, int pass,
                            const PropertySheet& properties) const {
  // An unchanged size means that nothing was recorded after the batch's draw, so appending to it
  // keeps the drawing order.
  return used_ > 0 && list_ == &list && listSize_ == list.size() && shape_.get() == &shape &&
         material_ == material && pass_ == pass && SameSheet(properties_, properties);
}

void DrawBatcher::Draw(CommandBuffer& list, const Mesh& shape, const Matrix4x4& matrix, Material* material, int pass,
                       const MaterialPropertyBlock* properties) {
  static const PropertySheet kNoProperties;
  const PropertySheet& sheet = properties ? properties->properties() : kNoProperties;
  if (!Continues(list, shape, material, pass, sheet)) {
    if (used_ == meshes_.size()) {
      // Held by pointer, so a batch keeps its address when meshes_ grows; recorded commands refer
      // to it.
      meshes_.push_back(std::make_unique<Mesh>());
      meshes_.back()->name = "Batch";
    }
    Mesh& batch = *meshes_[used_++];
    batch.Clear();
    // Identity, because the vertices are stored already transformed. Three copies of a 4-vertex
    // quad become this one command with 12 vertices.
    list.DrawMesh(&batch, Matrix4x4::identity(), material, 0, pass, properties);
    list_ = &list;
    // Taken after recording, so that it includes the batch's own command.
    listSize_ = list.size();
    shape_ = &shape;
    material_ = material;
    pass_ = pass;
    properties_ = sheet;
  }
  vertices_.resize(shape.vertices().size());
  for (size_t i = 0; i < vertices_.size(); ++i) vertices_[i] = matrix.MultiplyPoint(shape.vertices()[i]);
  meshes_[used_ - 1]->Append(vertices_, shape.uv(), shape.triangles());
  ++drawn_;
}

void DrawBatcher::Reset() {
  // The meshes stay allocated and the next Draw clears and refills meshes_[0], so a list still
  // holding the old commands would show the new content.
  used_ = 0;
  drawn_ = 0;
  list_ = nullptr;
  listSize_ = 0;
}

void DrawBatcher::Release() {
  Reset();
  meshes_.clear();
}

}  // namespace vesk
