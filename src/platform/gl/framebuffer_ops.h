#pragma once

#include <cstdint>

#include "platform/gl/objects.h"

// Render-target plumbing: attachments, clears, discards and read-back of the bound
// framebuffer.
namespace vesk::gl {

// Attaches `color` (and `depth` when it names a renderbuffer) to `framebuffer`; false,
// with one log line, when the result is not complete.
bool AttachTargets(const Framebuffer& framebuffer, const Texture& color, const Renderbuffer* depth);
// Storage for a 24-bit depth renderbuffer.
bool AllocateDepth(const Renderbuffer& depth, int width, int height);

// Clears the bound framebuffer (whole, regardless of the viewport).
void Clear(bool color, bool depth, float r, float g, float b, float a);
// Tells the driver the bound framebuffer's content is no longer needed.
void InvalidateBound(bool hasDepth);

// Reads a rectangle of the bound framebuffer, bottom row first, as 8-bit RGBA or 32-bit
// float RGBA (the two read formats OpenGL ES guarantees). False on a GL error.
bool ReadPixelsRgba8(int x, int y, int width, int height, uint8_t* out);
bool ReadPixelsRgba32F(int x, int y, int width, int height, float* out);

void Flush();
void Finish();

}  // namespace vesk::gl
