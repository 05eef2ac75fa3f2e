#pragma once

#include <optional>
#include <string>

#include "platform/io/image.h"
#include "platform/io/image_codec.h"

// Pictures on disk: decode a file into RGBA8 (bottom row first), or encode and write one
// atomically. Failures (missing file, corrupt data, full disk) log one line and return
// nothing or false.
namespace vesk::ImageFile {

std::optional<Image> Read(const std::string& path, const DecodeLimits& limits = {});

bool WritePng(const std::string& path, const Image& image, int zlibLevel = 6);
bool WritePngFast(const std::string& path, const Image& image);  // see EncodePngFast
bool WriteJpeg(const std::string& path, const Image& image, int quality = 95);

}  // namespace vesk::ImageFile
