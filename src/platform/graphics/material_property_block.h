#pragma once

#include "platform/graphics/property_store.h"

namespace vesk {

// Per-draw values that override a material's without changing it. A command list copies
// the block when the draw is recorded, so one block can be refilled for every stamp.
class MaterialPropertyBlock final : public PropertyStore {
 public:
  void Clear() { sheet_.Clear(); }
  bool isEmpty() const { return sheet_.empty(); }
};

}  // namespace vesk
