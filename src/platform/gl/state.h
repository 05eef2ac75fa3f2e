#pragma once

#include <cstdint>

#include "platform/gl/objects.h"

// A cache of the GL state the engine changes most, so redundant calls are skipped.
// Host callbacks and render events run foreign GL code in our context: call ResetState()
// after it, which forgets the cache and puts back the baseline the engine relies on.
namespace vesk::gl {

enum class BlendFactor : uint8_t {
  Zero, One, SrcColor, OneMinusSrcColor, DstColor, OneMinusDstColor,
  SrcAlpha, OneMinusSrcAlpha, DstAlpha, OneMinusDstAlpha,
};
enum class BlendOp : uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class CullMode : uint8_t { Off, Back, Front };

struct BlendState {
  bool enabled = false;
  BlendFactor srcColor = BlendFactor::One, dstColor = BlendFactor::Zero;
  BlendFactor srcAlpha = BlendFactor::One, dstAlpha = BlendFactor::Zero;
  BlendOp opColor = BlendOp::Add, opAlpha = BlendOp::Add;
  bool operator==(const BlendState&) const = default;
};

// Bits of the colour write mask.
enum ColorMask : uint8_t { kMaskR = 1, kMaskG = 2, kMaskB = 4, kMaskA = 8, kMaskAll = 15 };

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Viewport&) const = default;
};

namespace state {

void UseProgram(uint32_t program);
// Binds a 2-D texture to a texture unit (0-based).
void BindTexture(int unit, uint32_t texture);
// Binds for drawing and reading alike.
void BindFramebuffer(uint32_t framebuffer);
uint32_t boundFramebuffer();
void BindVertexArray(uint32_t vertexArray);
void SetViewport(const Viewport& viewport);
Viewport viewport();
void SetBlend(const BlendState& blend);
void SetColorMask(uint8_t mask);
void SetCull(CullMode mode);

// Forgets every cached value and restores the baseline: no scissor, depth or stencil
// test, no dithering, byte-aligned pixel rows, no pixel buffers bound.
void ResetState();

// Called when an object is deleted, so no cached binding outlives its name.
void Forget(ObjectKind kind, uint32_t id);

}  // namespace state
}  // namespace vesk::gl
