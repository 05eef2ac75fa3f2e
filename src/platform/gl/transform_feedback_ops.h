#pragma once

#include <vector>

// Reading vertex-stage outputs back with transform feedback.
namespace vesk::gl {

// Runs the first `vertexCount` vertices of the bound vertex array through the program in
// use as points, with rasterising off, and returns what the program's capture varyings
// recorded: `floatsPerVertex` floats per vertex, interleaved. Empty when the driver
// records nothing. A complete framebuffer must be bound (nothing is drawn into it). For
// tests and tools: it waits for the GPU.
std::vector<float> CaptureVertexOutputs(int vertexCount, int floatsPerVertex);

}  // namespace vesk::gl
