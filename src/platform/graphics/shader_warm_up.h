#pragma once

#include <span>
#include <string_view>

namespace vesk {

// Draws every pass of each named shader once into a 4 x 4 target, each of its samplers
// reading a 4 x 4 picture. A software rasteriser compiles a program's pixel code at its
// first draw (here 10-20 ms a program): shaders warmed while the engine starts let the
// first photo render without waiting for them. Unknown shaders are skipped (Find logs
// them); the active target is unchanged afterwards.
void WarmUpShaders(std::span<const std::string_view> names);

}  // namespace vesk
