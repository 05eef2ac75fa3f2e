/*
 * Filters GL state changes through a cache that belongs to the current context. A setter compares
 * its argument with the cached value, returns when they match, and otherwise calls GL and records
 * the new value. The two getters ask GL only when the cache has no answer. This holds only while
 * the cache mirrors GL, so code that changes the same state directly must be followed by
 * ResetState, and deleted objects must pass through Forget.
 */
#include "platform/gl/state.h"

#include <array>

#include "platform/gl/context_state.h"
#include "platform/gl/gl_headers.h"

namespace vesk::gl::state {
namespace {

using Cache = ContextState::Cache;
// Marks a binding whose value is not known. 0 could not serve, since it is a real binding: no
// texture, or the default framebuffer.
constexpr uint32_t kUnknown = Cache::kUnknown;
constexpr int kMaxUnits = Cache::kMaxUnits;

Cache& Cached() { return ContextState::Current().cache; }

GLenum ToGl(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstColor: return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// Subtract gives source minus destination and ReverseSubtract the opposite; Min and Max ignore the
// blend factors.
GLenum ToGl(BlendOp op) {
  switch (op) {
    case BlendOp::Add: return GL_FUNC_ADD;
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

}  // namespace

void UseProgram(uint32_t program) {
  Cache& cache = Cached();
  if (cache.program == program) return;
  glUseProgram(program);
  cache.program = program;
}

void BindTexture(int unit, uint32_t texture) {
  Cache& cache = Cached();
  // Units outside [0, kMaxUnits) have no cache slot, so the request is dropped without a GL call.
  if (unit < 0 || unit >= kMaxUnits) return;
  if (cache.textures[unit] == texture) return;
  if (cache.activeUnit != unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    cache.activeUnit = unit;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  cache.textures[unit] = texture;
}

void BindFramebuffer(uint32_t framebuffer) {
  Cache& cache = Cached();
  if (cache.framebuffer == framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  cache.framebuffer = framebuffer;
}

// Once the binding has been forgotten, the first call reads it from GL and stores it, so a
// framebuffer bound by foreign code is reported correctly after ResetState.
uint32_t boundFramebuffer() {
  Cache& cache = Cached();
  if (cache.framebuffer == kUnknown) {
    GLint id = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &id);
    cache.framebuffer = static_cast<uint32_t>(id);
  }
  return cache.framebuffer;
}

void BindVertexArray(uint32_t vertexArray) {
  Cache& cache = Cached();
  if (cache.vertexArray == vertexArray) return;
  glBindVertexArray(vertexArray);
  cache.vertexArray = vertexArray;
}

void SetViewport(const Viewport& v) {
  Cache& cache = Cached();
  if (cache.viewport == v) return;
  glViewport(v.x, v.y, v.width, v.height);
  cache.viewport = v;
}

Viewport viewport() {
  Cache& cache = Cached();
  // A negative width means unknown; GL rejects negative sizes, so no real viewport can look like
  // this.
  if (cache.viewport.width < 0) {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    cache.viewport = {v[0], v[1], v[2], v[3]};
  }
  return cache.viewport;
}

void SetBlend(const BlendState& b) {
  Cache& cache = Cached();
  if (cache.blendEnabled != static_cast<int>(b.enabled)) {
    if (b.enabled) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    cache.blendEnabled = b.enabled;
  }
  // Factors passed with blending off are neither sent nor cached. Enabling A, disabling, then
  // enabling A again therefore toggles GL_BLEND but sends the factors only once.
  if (!b.enabled) return;  // factors matter only while blending
  BlendState factors = b;
  factors.enabled = true;
  // The flag is needed because a default BlendState is itself a valid setting and cannot mean
  // unknown.
  if (cache.blendFactorsKnown && cache.blendFactors == factors) return;
  glBlendFuncSeparate(ToGl(b.srcColor), ToGl(b.dstColor), ToGl(b.srcAlpha), ToGl(b.dstAlpha));
  glBlendEquationSeparate(ToGl(b.opColor), ToGl(b.opAlpha));
  cache.blendFactors = factors;
  cache.blendFactorsKnown = true;
}

void SetColorMask(uint8_t mask) {
  Cache& cache = Cached();
  if (cache.colorMask == mask) return;
  // Each bit switches one channel: mask 9 (8 + 1) writes alpha and red only.
  glColorMask((mask & kMaskR) != 0, (mask & kMaskG) != 0, (mask & kMaskB) != 0, (mask & kMaskA) != 0);
  cache.colorMask = mask;
}

void SetCull(CullMode mode) {
  Cache& cache = Cached();
  if (cache.cull == static_cast<int>(mode)) return;
  if (mode == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(mode == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  cache.cull = static_cast<int>(mode);
}

void ResetState() {
  Cache& cache = Cached();
  cache = Cache{};
  // The settings from here on have no setter in this cache, so they are put back directly.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DITHER);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glDepthMask(GL_FALSE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With GL's default alignment of 4, a 5-pixel-wide R8 row would be read as 8 bytes; 1 keeps rows
  // tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // While a pixel buffer is bound, GL takes pixel pointers as offsets into it, not as client
  // memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glFrontFace(GL_CCW);
}

// GL may hand a deleted name out again. If the cache still held it, binding the new object would
// be skipped as redundant. A texture can sit on several units, so the loop checks them all.
void Forget(ObjectKind kind, uint32_t id) {
  Cache& cache = Cached();
  switch (kind) {
    case ObjectKind::Texture:
      for (auto& t : cache.textures) {
        if (t == id) t = kUnknown;
      }
      break;
    case ObjectKind::Framebuffer:
      if (cache.framebuffer == id) cache.framebuffer = kUnknown;
      break;
    case ObjectKind::VertexArray:
      if (cache.vertexArray == id) cache.vertexArray = kUnknown;
      break;
    case ObjectKind::Program:
      if (cache.program == id) cache.program = kUnknown;
      break;
    default:
      break;
  }
}

}  // namespace vesk::gl::state
