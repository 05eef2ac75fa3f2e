#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// Decoded 8-bit RGBA pixels, bottom row first (texture coordinate (0, 0) is the
// bottom-left of the picture everywhere in the engine).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* pixel(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
};

}  // namespace vesk
