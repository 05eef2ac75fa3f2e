#pragma once

#include <optional>
#include <vector>

#include "platform/math/vector.h"

namespace VeskEditEngine {

// Appends points between `startPoint` and `endPoint` to `pointList`: first the split point
// at the fraction 1 - `ratio` of the way (unless `tgp` stands in for it, which is not
// appended), then two walkers that alternate, one towards the end and one towards the
// start, whose steps grow linearly so that each would land on its end exactly at step
// count / 2. The ends themselves are never appended; fewer than 4 steps give the split
// point alone. `isLeft` true keeps only the forward walker, false only the backward one.
// For an even count without `tgp` that is count - 1 points.
void CreatDeltaPoint(std::vector<vesk::Vector2>& pointList, vesk::Vector2 startPoint,
                     vesk::Vector2 endPoint, float ratio, int count,
                     std::optional<bool> isLeft = std::nullopt,
                     std::optional<vesk::Vector2> tgp = std::nullopt);

}  // namespace VeskEditEngine
