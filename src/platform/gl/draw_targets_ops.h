#pragma once

#include <cstdint>
#include <span>

#include "platform/gl/objects.h"

// Framebuffers with several colour attachments, drawn at once (fragment output location i
// writes attachment i).
namespace vesk::gl {

// The draw buffers every OpenGL ES 3.0 device has.
inline constexpr int kMaxDrawTargets = 4;

// Binds `framebuffer`, attaches `textures` as its colour attachments 0, 1, ... (detaching
// the rest) and enables them all for drawing. False when the result is not complete
// (logged by the caller, which knows what the targets are).
bool AttachColorTargets(const Framebuffer& framebuffer, std::span<const uint32_t> textures);

}  // namespace vesk::gl
