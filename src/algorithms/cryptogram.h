#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace VeskCameraEngine {

// Text digests.
class Cryptogram {
 public:
  // MD5 of the UTF-8 bytes of `msg` as 32 lower-case hexadecimal digits.
  static std::string MD5(std::string_view msg);
  // The raw 16-byte MD5 digest.
  static std::array<uint8_t, 16> MD5Bytes(std::string_view msg);
};

}  // namespace VeskCameraEngine
