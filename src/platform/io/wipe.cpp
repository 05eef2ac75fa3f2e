#include "platform/io/wipe.h"

#include <cstring>

namespace vesk {

void WipeBytes(std::span<uint8_t> bytes) {
  if (bytes.empty()) return;
  std::memset(bytes.data(), 0, bytes.size());
  // Tells the compiler the memory is still read, so the memset stays.
  asm volatile("" : : "r"(bytes.data()) : "memory");
}

}  // namespace vesk
