#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <opencv2/core.hpp>

namespace vesk::host {

// Photos the idphoto job takes: a face needs some pixels, and the photo must be one the
// engine itself would take — a PNG or JPEG within its size limits and pixel budget (so a
// decompression bomb in any format is refused from its header, before decoding).
constexpr int kIdPhotoMinSide = 64;

// Width and height from a PNG or JPEG header, read without decoding. Nothing for other
// formats and for headers that are cut short or malformed.
std::optional<cv::Size> ProbePictureSize(std::span<const uint8_t> bytes);

// Reads the photo upright (its orientation tag applied) as 8-bit BGR, scaled down to fit
// `maxSide` when larger. False with `error` set, and `bgr` empty, for a missing,
// unreadable, corrupt (also a JPEG cut short), tiny or huge photo, and for formats other
// than PNG and JPEG.
bool LoadIdPhoto(const std::string& path, int maxSide, cv::Mat& bgr, std::string& error);

}  // namespace vesk::host
