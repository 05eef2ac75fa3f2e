#pragma once

#include <cstdint>
#include <vector>

namespace vesk {
class Texture2D;
}

namespace VeskEditEngine::Message {

// The main history's pictures are encoded inside one frame on the main thread, so the
// frame cost decides. Run-length matching after the Up filter (zlib level 1, Z_RLE: the
// codec's EncodePngFast) gives files about the size of the default level 6 in less time
// than plain level 1, whose files are larger (bench/final_render.cpp measures all of them).
inline constexpr int kMainHistoryPngZlibLevel = 1;
inline constexpr bool kMainHistoryPngRunLength = true;

// The CPU pixels of an RGBA32 texture as a PNG file; empty (logged) when there are none.
std::vector<uint8_t> EncodeMainHistoryPicture(const vesk::Texture2D& pixels);

}  // namespace VeskEditEngine::Message
