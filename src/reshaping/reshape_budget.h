#pragma once

#include <functional>
#include <string_view>

#include "platform/math/vector.h"

namespace VeskEditEngine::IDPhoto {

// Face regions whose effects add up on the same part of the mesh.
enum class ReshapeRegion : int { Eyes = 0, Brows = 1, Nose = 2, Mouth = 3, Face = 4 };

// How much of each region's displacement the warp applies: 1 while the region's settings
// together stay within what one full-strength setting may do times kReshapeRegionBudget,
// and proportionally less beyond. Each setting alone is drawn at full strength; many at
// once in one region are scaled down together (the same factor for every vertex, so the
// warp stays as smooth as each of its parts and no triangle folds). The load of a float
// is its magnitude over the largest a host setting gives it. Returns (eyes, brows, nose,
// mouth) and the face's factor in `face`.
inline constexpr float kReshapeRegionBudget = 2.0f;
vesk::Vector4 ReshapeRegionDamping(const std::function<float(std::string_view property)>& intensity, float& face);

// True when no float a host setting reaches is away from 0: the warp would move nothing.
bool ReshapeIsIdle(const std::function<float(std::string_view property)>& intensity);

}  // namespace VeskEditEngine::IDPhoto
