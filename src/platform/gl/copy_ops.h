#pragma once

#include <cstdint>

// Copies between framebuffers without a shader: the driver moves the bytes.
namespace vesk::gl {

// Copies the colour of `readFramebuffer` into `drawFramebuffer`, both width x height,
// pixel for pixel (no scaling, no filtering). Afterwards `drawFramebuffer` is bound for
// drawing and reading, as a draw into it would leave it. Counts as one draw.
// False on a GL error (formats the driver cannot blit between).
bool BlitColor(uint32_t readFramebuffer, uint32_t drawFramebuffer, int width, int height);

}  // namespace vesk::gl
