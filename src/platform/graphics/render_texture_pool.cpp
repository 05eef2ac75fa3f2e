/*
 * Lends out render targets for short use and keeps returned ones for a while, so a later request
 * with the same size, depth and format can reuse one. The pool belongs to the current
 * GraphicsState, so a target has to be released under the state that lent it. Each entry owns its
 * target and is either in use or idle; TickTemporaryPool advances the frame count that decides
 * when idle ones are destroyed.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/capabilities.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

// The temporary pool behind RenderTexture::GetTemporary / ReleaseTemporary.
namespace vesk {
namespace {

using Entry = GraphicsState::Temporary;

std::vector<Entry>& Pool() { return GraphicsState::Current().temporaries; }

}  // namespace

// Takes the first idle exact match and resets only its filter and wrap modes; nothing here clears
// the old pixels, so callers must not rely on the contents.
RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBits, RenderTextureFormat format) {
  const int limit = gl::MaxTextureSize();
  if (width <= 0 || height <= 0 || width > limit || height > limit) {
    log::error("GetTemporary: no render target of " + std::to_string(width) + " x " + std::to_string(height));
    return nullptr;
  }
  std::vector<Entry>& pool = Pool();
  for (Entry& e : pool) {
    RenderTexture& rt = *e.target;
    if (!e.inUse && rt.width() == width && rt.height() == height && rt.depth() == depthBits &&
        rt.format() == format) {
      e.inUse = true;
      rt.SetFilterMode(FilterMode::Bilinear);
      rt.SetWrapMode(TextureWrapMode::Clamp);
      return &rt;
    }
  }
  Entry e{std::make_unique<RenderTexture>(width, height, depthBits, format), true, 0};
  e.target->name = "TempBuffer " + std::to_string(pool.size());
  // A target that cannot be created is never pushed: it dies with e and the pool stays as it was.
  if (!e.target->Create()) return nullptr;
  pool.push_back(std::move(e));
  return pool.back().target.get();
}

void RenderTexture::ReleaseTemporary(RenderTexture* target) {
  if (target == nullptr) return;
  std::vector<Entry>& pool = Pool();
  auto it = std::find_if(pool.begin(), pool.end(), [&](const Entry& e) { return e.target.get() == target; });
  if (it == pool.end()) {
    log::warning("ReleaseTemporary: '" + target->name + "' is not a temporary render target");
    return;
  }
  if (!it->inUse) {
    log::warning("ReleaseTemporary: '" + target->name + "' was already released");
    return;
  }
  it->inUse = false;
  it->releasedFrame = GraphicsState::Current().poolFrame;
  // A later tick may destroy an idle target, so it must not remain the active one.
  if (RenderTexture::active() == target) RenderTexture::SetActive(nullptr);
}

void RenderTexture::TickTemporaryPool() {
  const uint64_t frame = ++GraphicsState::Current().poolFrame;
  // A target released at frame 10 goes in the tick that reaches 10 + kTemporaryFramesToKeep.
  std::erase_if(Pool(), [frame](const Entry& e) {
    return !e.inUse && frame - e.releasedFrame >= kTemporaryFramesToKeep;
  });
}

void RenderTexture::ReleaseUnusedTemporaries() {
  std::erase_if(Pool(), [](const Entry& e) { return !e.inUse; });
}

RenderTexture::PoolStats RenderTexture::temporaryPoolStats() {
  PoolStats s;
  for (const Entry& e : Pool()) (e.inUse ? s.inUse : s.idle)++;
  return s;
}

}  // namespace vesk
