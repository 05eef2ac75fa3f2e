/*
 * Moves pixels between render targets, CPU textures and plain arrays, and resizes or clears the
 * first two. Read-backs to a new texture and Scale meet in ReadBackAt, which checks the size,
 * makes the texture, draws through a temporary target where needed and ends in ReadWhole. The
 * pixel-array overloads share FromPixels instead. Float sizes are rounded and handed to the
 * integer overloads. Changes of the active target are held in ActiveTargetScope objects, so early
 * returns restore it too.
 */
#include "algorithms/edit_extension_methold.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "platform/gl/capabilities.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {
namespace {

using vesk::RenderTexture;
using vesk::Texture2D;
using vesk::Vector2Int;

std::string SizeText(Vector2Int size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

// A size a render target or a texture can have on this device.
bool SizeFits(Vector2Int size, const char* who) {
  const int limit = vesk::gl::MaxTextureSize();
  if (size.x > 0 && size.y > 0 && size.x <= limit && size.y <= limit) return true;
  VeskLogger::LogError(std::string(who) + " : size " + SizeText(size) + " not possible (1 .. " +
                       std::to_string(limit) + " per side)");
  return false;
}

// The render-target format that keeps what a CPU texture of format `tf` can hold.
vesk::RenderTextureFormat TargetFormatFor(vesk::TextureFormat tf) {
  // Half and float formats get a target of equal depth, because an 8-bit step in between would
  // clip values outside 0..1 and lose precision.
  switch (tf) {
    case vesk::TextureFormat::RGBAHalf: return vesk::RenderTextureFormat::ARGBHalf;
    case vesk::TextureFormat::RGBAFloat: return vesk::RenderTextureFormat::ARGBFloat;
    default: return vesk::RenderTextureFormat::ARGB32;
  }
}

// Reads the whole of `source` into `texture` (same size) and uploads it; the active
// target is put back afterwards.
void ReadWhole(RenderTexture& source, Texture2D& texture) {
  // ReadPixels reads from the active target, so `source` has to be bound for as long as this named
  // scope lives. The rectangle is taken from the texture, hence the need for equal sizes.
  const vesk::ActiveTargetScope readFrom(&source);
  texture.ReadPixels(vesk::Rect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())},
                     0, 0);
  texture.Apply();
}

// A new clamped CPU texture of `size` with `source` drawn into it: read straight when the
// sizes match, else stretched through a temporary target of `targetFormat` first.
std::unique_ptr<Texture2D> ReadBackAt(vesk::Texture& source, RenderTexture* sourceTarget, Vector2Int size,
                                      vesk::RenderTextureFormat targetFormat, vesk::TextureFormat tf,
                                      bool mipChain, bool linear, const char* who) {
  // Refuses a bad size before a texture or temporary target is allocated.
  if (!SizeFits(size, who)) return nullptr;
  auto texture = std::make_unique<Texture2D>(size.x, size.y, tf, mipChain, linear);
  if (texture->width() == 0) return nullptr;  // the constructor has logged why
  texture->SetWrapMode(vesk::TextureWrapMode::Clamp);

  // Declared outside the block below so that the temporary target lives until ReadWhole has read
  // it.
  vesk::TemporaryRenderTexture stretched;
  // A null sourceTarget means the source is no render target and cannot be read directly, so it is
  // drawn even when the sizes match.
  if (sourceTarget == nullptr || EditExtensionMethold::TextureSize(source) != size) {
    stretched = vesk::TemporaryRenderTexture(size.x, size.y, 0, targetFormat);
    if (!stretched) return nullptr;  // logged by the pool
    const vesk::ActiveTargetScope keepActive;
    vesk::Graphics::Blit(&source, stretched.get());
    sourceTarget = stretched.get();
  }
  ReadWhole(*sourceTarget, *texture);
  return texture;
}

}  // namespace

Vector2Int EditExtensionMethold::TextureSize(const vesk::Texture& texture) {
  return {texture.width(), texture.height()};
}

void EditExtensionMethold::ResizeIfNeeded(RenderTexture& rt, Vector2Int size) {
  // Returning early matters beyond speed: remaking the target would lose its content.
  if (TextureSize(rt) == size) return;
  if (!SizeFits(size, "ResizeIfNeeded")) return;
  // A created target cannot change size: take it out of use, remake it, put it back.
  const vesk::ActiveTargetScope outOfUse(nullptr);
  rt.Release();
  rt.SetSize(size.x, size.y);
  // Has to happen before outOfUse ends, because that scope may make this very target active again.
  rt.Create();
}

void EditExtensionMethold::ResizeIfNeeded(RenderTexture& rt, vesk::Vector2 size) {
  ResizeIfNeeded(rt, ToVectorInt(size, true));
}

void EditExtensionMethold::ResizeIfNeeded(Texture2D& t, Vector2Int size) {
  if (TextureSize(t) == size) return;
  // Uploads only after a successful change, so a refused size leaves the texture as it was.
  if (t.Reinitialize(size.x, size.y)) t.Apply();  // Reinitialize logs a refusal
}

void EditExtensionMethold::ResizeIfNeeded(Texture2D& t, vesk::Vector2 size) {
  ResizeIfNeeded(t, ToVectorInt(size, true));
}

void EditExtensionMethold::Clear(RenderTexture& rt, bool clearDepth, vesk::Color clearColor) {
  vesk::CommandBuffer clear("EditExtensionMethold.Clear");
  // Only records the clear; it takes effect at ExecuteCommandBuffer, by which time `rt` must be
  // bound. Colour is cleared regardless of clearDepth.
  clear.ClearRenderTarget(clearDepth, true, clearColor);
  const vesk::ActiveTargetScope into(&rt);
  vesk::Graphics::ExecuteCommandBuffer(clear);
}

std::unique_ptr<Texture2D> EditExtensionMethold::ToTexture2D(RenderTexture& rt, int maxLength,
                                                             vesk::TextureFormat tf, bool mipChain, bool linear) {
  // Replaces the marker by the real longer side, so the scaling below changes nothing. An empty
  // target gives 0 here and is refused by the next test.
  if (maxLength == kNoSizeLimit) maxLength = std::max(rt.width(), rt.height());
  if (maxLength <= 0) {
    VeskLogger::LogError("ToTexture2D : no read-back of " + SizeText(TextureSize(rt)) + " within " +
                         std::to_string(maxLength));
    return nullptr;
  }
  // With maxLength 1000, a 4000 x 3000 target gives 1000 x 750. A 4000 x 1 target gives 1000 x
  // 0.25, which rounds to 0 and is raised to 1 below.
  Vector2Int size = ToVectorInt(SizeWithMaxSideLength(ToVectorFloat(TextureSize(rt)), float(maxLength)), true);
  // A very thin target must not round away to nothing.
  if (rt.width() > 0) size.x = std::max(size.x, 1);
  // A side that was already 0 is not raised, so SizeFits still refuses it.
  if (rt.height() > 0) size.y = std::max(size.y, 1);
  // Any stretching happens in the target's own format, so precision is lost only in the final
  // conversion to `tf`.
  return ReadBackAt(rt, &rt, size, rt.format(), tf, mipChain, linear, "ToTexture2D");
}

std::unique_ptr<Texture2D> EditExtensionMethold::ToTexture2D(RenderTexture& rt, Vector2Int requiredTextureSize,
                                                             vesk::TextureFormat tf, bool mipChain, bool linear) {
  return ReadBackAt(rt, &rt, requiredTextureSize, rt.format(), tf, mipChain, linear, "ToTexture2D");
}

std::unique_ptr<Texture2D> EditExtensionMethold::ToTexture2D(RenderTexture& rt, vesk::Vector2 requiredTextureSize,
                                                             vesk::TextureFormat tf, bool mipChain, bool linear) {
  return ToTexture2D(rt, ToVectorInt(requiredTextureSize, true), tf, mipChain, linear);
}

// Reuses the caller's texture and has no stretching path, which is why the sizes must match
// exactly.
void EditExtensionMethold::ToTargetTexture2D(RenderTexture& rt, Texture2D& targetTexture) {
  if (TextureSize(rt) != TextureSize(targetTexture)) {
    VeskLogger::LogError("ToTargetTexture2D : Invalid TargetTexture");
    return;
  }
  ReadWhole(rt, targetTexture);
}

namespace {

template <class Pixel>
std::unique_ptr<Texture2D> FromPixels(std::span<const Pixel> pixels, Vector2Int size, vesk::TextureFormat tf,
                                      bool mipChain, bool linear) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and seem to match an
  // empty array. As both sides must be positive, an empty array is always refused.
  if (size.x <= 0 || size.y <= 0 || int64_t{size.x} * size.y != static_cast<int64_t>(pixels.size())) {
    VeskLogger::LogError("ToTexture2D : " + std::to_string(pixels.size()) + " pixels do not make a " +
                         SizeText(size) + " texture");
    return nullptr;
  }
  auto texture = std::make_unique<Texture2D>(size.x, size.y, tf, mipChain, linear);
  if (texture->width() == 0) return nullptr;  // the constructor has logged why
  texture->SetWrapMode(vesk::TextureWrapMode::Clamp);
  // Decided at compile time, so each instantiation contains only the setter that accepts its pixel
  // type.
  if constexpr (std::is_same_v<Pixel, vesk::Color32>) texture->SetPixels32(pixels);
  else texture->SetPixels(pixels);
  texture->Apply();
  return texture;
}

}  // namespace

std::unique_ptr<Texture2D> EditExtensionMethold::ToTexture2D(std::span<const vesk::Color32> srcColor32s,
                                                             Vector2Int requiredTextureSize, vesk::TextureFormat tf,
                                                             bool mipChain, bool linear) {
  return FromPixels(srcColor32s, requiredTextureSize, tf, mipChain, linear);
}

std::unique_ptr<Texture2D> EditExtensionMethold::ToTexture2D(std::span<const vesk::Color> srcColors,
                                                             Vector2Int requiredTextureSize, vesk::TextureFormat tf,
                                                             bool mipChain, bool linear) {
  return FromPixels(srcColors, requiredTextureSize, tf, mipChain, linear);
}

EditExtensionMethold::ScaledTexture EditExtensionMethold::Scale(Texture2D& srcTexture2D,
                                                                Vector2Int requiredTextureSize,
                                                                vesk::TextureFormat tf, bool mipChain, bool linear) {
  // Hands back the caller's own texture, which must outlive the result. The requested format, mip
  // chain and linear flag are not applied in this case.
  if (TextureSize(srcTexture2D) == requiredTextureSize) return {&srcTexture2D, nullptr};
  ScaledTexture scaled;
  // The null target tells ReadBackAt that the source is a CPU texture and must be drawn.
  scaled.created = ReadBackAt(srcTexture2D, nullptr, requiredTextureSize, TargetFormatFor(tf), tf, mipChain, linear,
                              "Scale");
  // Points at the object owned by `created` and stays valid when the result is moved, but not
  // after `created` is released. Both are null on failure.
  scaled.texture = scaled.created.get();
  return scaled;
}

}  // namespace VeskEditEngine
