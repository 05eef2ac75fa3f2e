#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/render_texture.h"
#include "platform/io/image.h"
#include "platform/io/image_codec.h"
#include "platform/graphics/texture_2d.h"
#include "platform/graphics/texture_format.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace VeskEditEngine {

// Stateless texture helpers: reading render targets back into CPU textures, resizing and
// clearing targets, fitting sizes into limits, and loading pictures and raw pixel files.
//
// Every function that touches the active render target puts it back before returning.
// Bad arguments (non-positive or oversized sizes, mismatched arrays, missing files) log one
// line and change nothing; functions that make a texture then return null.
class EditExtensionMethold {
 public:
  // The channel row the curve builders use.
  static inline int FChannel = 0;

  // Passed as maxLength: read the render target at its own size.
  static constexpr int kNoSizeLimit = std::numeric_limits<int32_t>::max();

  static vesk::Vector2Int TextureSize(const vesk::Texture& texture);

  // --- Render targets -----------------------------------------------------------------

  // Gives `rt` the size; when it changes, `rt` is released and made again, so its content
  // is lost (and kept when the size already matches). Refused for a size outside 1 ..
  // the device's largest texture size. A float size is rounded, halves to even.
  static void ResizeIfNeeded(vesk::RenderTexture& rt, vesk::Vector2Int size);
  static void ResizeIfNeeded(vesk::RenderTexture& rt, vesk::Vector2 size);
  // A CPU texture of another size is reinitialised (transparent black) and uploaded.
  static void ResizeIfNeeded(vesk::Texture2D& t, vesk::Vector2Int size);
  static void ResizeIfNeeded(vesk::Texture2D& t, vesk::Vector2 size);

  // Fills `rt` with `clearColor`, and clears its depth when `clearDepth`.
  static void Clear(vesk::RenderTexture& rt, bool clearDepth, vesk::Color clearColor);

  // --- Read-back ----------------------------------------------------------------------

  // A new CPU texture (clamped, uploaded) with the content of `rt`, its longer side at
  // most `maxLength` (kNoSizeLimit: full size). A smaller size is drawn through a
  // temporary target first.
  static std::unique_ptr<vesk::Texture2D> ToTexture2D(vesk::RenderTexture& rt, int maxLength = kNoSizeLimit,
                                                      vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                      bool mipChain = false, bool linear = false);
  // A new CPU texture of exactly `requiredTextureSize`, the content of `rt` stretched into it.
  static std::unique_ptr<vesk::Texture2D> ToTexture2D(vesk::RenderTexture& rt, vesk::Vector2Int requiredTextureSize,
                                                      vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                      bool mipChain = false, bool linear = false);
  static std::unique_ptr<vesk::Texture2D> ToTexture2D(vesk::RenderTexture& rt, vesk::Vector2 requiredTextureSize,
                                                      vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                      bool mipChain = false, bool linear = false);
  // Reads `rt` into `targetTexture` (which must have its size) and uploads it; a size
  // mismatch logs "ToTargetTexture2D : Invalid TargetTexture" and changes nothing.
  static void ToTargetTexture2D(vesk::RenderTexture& rt, vesk::Texture2D& targetTexture);

  // A new texture from pixels (bottom row first); null when width x height differs from
  // the array length.
  static std::unique_ptr<vesk::Texture2D> ToTexture2D(std::span<const vesk::Color32> srcColor32s,
                                                      vesk::Vector2Int requiredTextureSize,
                                                      vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                      bool mipChain = false, bool linear = false);
  static std::unique_ptr<vesk::Texture2D> ToTexture2D(std::span<const vesk::Color> srcColors,
                                                      vesk::Vector2Int requiredTextureSize,
                                                      vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                      bool mipChain = false, bool linear = false);

  // What Scale gives: the source itself when it had the size already (`created` empty),
  // otherwise a new texture that the caller owns through `created`.
  struct ScaledTexture {
    vesk::Texture2D* texture = nullptr;
    std::unique_ptr<vesk::Texture2D> created;
  };
  // The texture stretched to `requiredTextureSize` through a temporary render target.
  static ScaledTexture Scale(vesk::Texture2D& srcTexture2D, vesk::Vector2Int requiredTextureSize,
                             vesk::TextureFormat tf = vesk::TextureFormat::RGBA32, bool mipChain = false,
                             bool linear = false);

  // --- Sizes --------------------------------------------------------------------------

  // Rounded (halves to even) when `roundOrFloor`, floored otherwise.
  static vesk::Vector2Int ToVectorInt(vesk::Vector2 vector, bool roundOrFloor);
  static vesk::Vector2 ToVectorFloat(vesk::Vector2Int vector);
  // Scaled down, keeping the aspect, so that the longer side is at most maxLength;
  // unchanged when it fits. A square is measured on its height.
  static vesk::Vector2 SizeWithMaxSideLength(vesk::Vector2 size, float maxLength);
  // The same, truncated to integers.
  static vesk::Vector2Int IntSizeWithMaxSideLength(vesk::Vector2 size, float maxLength);
  // Scaled up or down so that the longer side equals fixedmaxLength.
  static vesk::Vector2 SizeWithFixedMaxSideLength(vesk::Vector2 size, float fixedmaxLength);

  // --- Values -------------------------------------------------------------------------

  static float Luminance(vesk::Color color);
  // "1.50 KB": the byte count in the largest unit (B .. EB) it reaches, two decimals.
  static std::string MemorySize(std::span<const uint8_t> bt);
  // The CPU format that holds a read-back of a target of this format; RGBA32 (with a log
  // line) for formats without one.
  static vesk::TextureFormat ConvertToTextureFormat(vesk::RenderTextureFormat textureFormat);

  // --- Files --------------------------------------------------------------------------

  // Decodes a PNG or JPEG file into a new uploaded texture with these sampling modes.
  // Null for an empty path or a missing file (logged "Extension ImagePathToTexture2D ,
  // File Not Found : " + path) and for a file that does not decode.
  static std::unique_ptr<vesk::Texture2D> ImagePathToTexture2D(const std::string& path,
                                                               vesk::TextureWrapMode wrapMode,
                                                               vesk::FilterMode filterMode);
  // The same in two steps, for a caller that does something else meanwhile: the file's
  // bytes (nothing, logged the same way, for a missing or unreadable file), then its
  // pixels (nothing, logged, when they do not decode); the bytes are wiped.
  // The limits are those of a texture loaded from the file (the device's, the engine's
  // pixel budget), taken on the engine's thread; the decode may run on any thread.
  static std::optional<std::vector<uint8_t>> ReadImageFile(const std::string& path);
  static vesk::DecodeLimits ImageFileLimits();
  static std::optional<vesk::Image> DecodeImageFile(std::vector<uint8_t>& bytes, const std::string& path,
                                                    const vesk::DecodeLimits& limits);
  // A texture whose bytes are the file's bytes as bare pixels of that size and format.
  // Null for an empty path, a missing or empty file, or one whose length does not fill
  // the texture exactly.
  static std::unique_ptr<vesk::Texture2D> RawTextureDataPathToTexture2D(const std::string& path,
                                                                        vesk::Vector2Int textureSize,
                                                                        vesk::TextureFormat tf,
                                                                        vesk::TextureWrapMode twm,
                                                                        vesk::FilterMode fm);
  // Draws a bare pixel file of the target's size into `rt`. False, with `rt` untouched,
  // when the file is missing or does not fit.
  static bool RestoreFromSavedRowTextureData(vesk::RenderTexture& rt, const std::string& rawTextureDataPath,
                                             vesk::TextureFormat rawDataFormat);

  // --- Curves -------------------------------------------------------------------------

  // A 256 x 1 clamped texture whose pixel i is (i, i, i, curve(i)) / 255, with curve the
  // natural cubic spline through the points (identity for fewer than two). Null, logged,
  // when two points share an x or a coordinate is not finite.
  static std::unique_ptr<vesk::Texture2D> CreateCurveTexture(std::span<const vesk::Vector2> curvePoints,
                                                             vesk::TextureFormat tf = vesk::TextureFormat::RGBA32,
                                                             bool mipChain = false, bool linear = false);
};

}  // namespace VeskEditEngine
