#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/io/image_codec.h"

namespace vesk {

// Rows of a picture, counted from the bottom: rows [firstRow, firstRow + rowCount), 8-bit
// RGBA, the bottom one first.
struct ImageRows {
  int width = 0;
  int firstRow = 0;
  int rowCount = 0;
  std::span<const uint8_t> rgba;
};

// A picture decoded on one thread while another takes its rows as they are finished (to
// upload them while the rest decode). The pixels are never zero-filled first, their pages
// are backed ahead of the decoder, and they are wiped when this object goes: the picture
// is the user's photo. The rows stay valid until then, also after a failed decode.
//
//   StreamedDecode decode;
//   RunBeside([&] { ok = decode.Run(bytes, limits, path); },
//             [&] { while (auto rows = decode.Next()) Upload(*rows); });
class StreamedDecode {
 public:
  StreamedDecode();
  ~StreamedDecode();
  StreamedDecode(const StreamedDecode&) = delete;
  StreamedDecode& operator=(const StreamedDecode&) = delete;

  // The decoding thread's side, once: true when the whole picture decoded; otherwise
  // false, with one log line naming `what` (as DecodeImage).
  bool Run(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what);

  // The reading thread's side: waits for rows finished since the last call, top of the
  // picture first; nothing once every row was handed out or the decode failed.
  std::optional<ImageRows> Next();

 private:
  class Target;
  std::unique_ptr<Target> target_;
};

}  // namespace vesk
