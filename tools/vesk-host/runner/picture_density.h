#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vesk::host {

// The print resolution stored in a PNG (pHYs, in pixels per metre) or a JPEG (JFIF
// density in dots per inch or per centimetre), in dots per inch. Nothing when the picture
// has none, or only an aspect ratio.
std::optional<int> ReadPictureDpi(std::span<const uint8_t> bytes);

// Stores `dpi` in an encoded PNG or JPEG, replacing what it had: a PNG gets a pHYs chunk
// after its header, a JPEG a JFIF density (its JFIF segment is added when it has none).
// False, leaving `bytes` as they were, for anything else.
bool WritePictureDpi(std::vector<uint8_t>& bytes, int dpi);

}  // namespace vesk::host
