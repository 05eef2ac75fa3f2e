#pragma once

#include <cstdint>
#include <vector>

namespace vesk {
class Texture2D;
}

namespace VeskEditEngine::Message {

// zlib effort of the main history's pictures. They are encoded inside one frame on the
// main thread, so the frame cost decides: level 1 with the Up filter costs a fraction of
// the default level's time for files only a little larger (bench/final_render.cpp).
inline constexpr int kMainHistoryPngZlibLevel = 1;

// The CPU pixels of an RGBA32 texture as a PNG file; empty (logged) when there are none.
std::vector<uint8_t> EncodeMainHistoryPicture(const vesk::Texture2D& pixels);

}  // namespace VeskEditEngine::Message
