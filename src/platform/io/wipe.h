#pragma once

#include <cstdint>
#include <span>

namespace vesk {

// Zero-fills a buffer that held private data (picture files, history steps) before it is
// dropped; unlike a plain fill, the compiler may not remove it as a dead store.
void WipeBytes(std::span<uint8_t> bytes);

}  // namespace vesk
