#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/property_sheet.h"
#include "platform/graphics/tracked.h"
#include "platform/math/matrix.h"

namespace vesk {

class CommandBuffer;
class Material;
class MaterialPropertyBlock;
class Mesh;

// Records many copies of a small mesh (stamps, sprites) into a command list as few draws.
// A copy whose list still ends with this batcher's last draw, with the same shape,
// material, pass and property values, is added to that draw's vertex buffer, already
// transformed; anything else starts a new draw. The result is what one draw per copy
// would give, in the same order, for the price of one upload and one draw per run.
//
// The batch meshes belong to the batcher and are reused: call Reset whenever the list is
// emptied, before recording into it again.
class DrawBatcher {
 public:
  DrawBatcher();
  ~DrawBatcher();
  DrawBatcher(const DrawBatcher&) = delete;
  DrawBatcher& operator=(const DrawBatcher&) = delete;

  void Draw(CommandBuffer& list, const Mesh& shape, const Matrix4x4& matrix, Material* material, int pass,
            const MaterialPropertyBlock* properties);
  void Reset();
  // Reset, and the batch meshes are freed too.
  void Release();

  size_t batchCount() const { return used_; }
  size_t drawnCount() const { return drawn_; }

 private:
  bool Continues(const CommandBuffer& list, const Mesh& shape, const Material* material, int pass,
                 const PropertySheet& properties) const;

  std::vector<std::unique_ptr<Mesh>> meshes_;  // meshes_[0 .. used_) hold this list's batches
  size_t used_ = 0;
  size_t drawn_ = 0;
  // What the last batch was recorded with.
  const CommandBuffer* list_ = nullptr;
  size_t listSize_ = 0;
  WeakRef<const Mesh> shape_;
  const Material* material_ = nullptr;
  int pass_ = 0;
  PropertySheet properties_;
  // Scratch for one transformed copy.
  std::vector<Vector3> vertices_;
};

}  // namespace vesk
