#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/mesh.h"
#include "platform/scene/component.h"

namespace vesk {

// Draws a mesh with a material at its scene object's transform; cameras whose culling
// mask includes its layer draw it, back to front.
class Renderer final : public Component {
 public:
  Renderer();
  ~Renderer() override;

  Mesh* mesh() const { return mesh_.get(); }
  void SetMesh(Mesh* mesh) { mesh_ = mesh; }

  // The material drawn unless this renderer has an instance of its own.
  Material* sharedMaterial() const { return shared_.get(); }
  void SetSharedMaterial(Material* material);
  // This renderer's own copy of the shared material, made on first use and drawn from
  // then on; null without a shared material.
  Material* material();
  // The material that will be drawn.
  Material* drawnMaterial() const { return instance_ ? instance_.get() : shared_.get(); }

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block.properties(); }
  const PropertySheet& propertyBlock() const { return block_; }
  void ClearPropertyBlock() { block_.Clear(); }

  int layer = 0;  // 0..31

  // World-space box of the mesh's bounds.
  Bounds worldBounds() const;

  // Every live renderer, in creation order.
  static const std::vector<Renderer*>& all();

 private:
  WeakRef<Mesh> mesh_;
  WeakRef<Material> shared_;
  std::unique_ptr<Material> instance_;
  PropertySheet block_;
};

}  // namespace vesk
