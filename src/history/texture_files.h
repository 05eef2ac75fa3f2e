#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/texture_format.h"

namespace vesk {
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

// Turning textures into picture files and back, for the cache folders.
namespace VeskEditEngine::Common::TextureFiles {

// The render target's whole content in a new RGBA32 CPU texture of its size (CPU pixels
// only: nothing is uploaded). The active render target is unchanged afterwards.
std::unique_ptr<vesk::Texture2D> ReadBack(vesk::RenderTexture& renderTexture);

// A CPU texture or a render target (read back at full size first) as a JPEG file; the
// alpha channel is dropped. Empty for any other texture or when encoding fails (logged).
std::vector<uint8_t> EncodeJpeg(vesk::Texture& texture, int quality);

// The same as a PNG with its alpha: lossless, so a picture read back is the one saved.
std::vector<uint8_t> EncodePng(vesk::Texture& texture);

// Decodes a PNG or JPEG file into a new texture with the given sampling; nothing, logged,
// when the path is empty, the file is missing, or it does not decode.
std::unique_ptr<vesk::Texture2D> ImagePathToTexture2D(const std::string& path, vesk::TextureWrapMode wrapMode,
                                                      vesk::FilterMode filterMode);

}  // namespace VeskEditEngine::Common::TextureFiles
