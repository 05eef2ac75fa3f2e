#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <opencv2/core.hpp>

namespace vesk::host {

// Photos the idphoto job takes: a face needs some pixels, and a decoded photo must fit in
// memory (a 200-megapixel phone photo does; a decompression bomb does not).
constexpr int kIdPhotoMinSide = 64;
constexpr int64_t kIdPhotoMaxPixels = 250'000'000;
constexpr uint64_t kIdPhotoMaxFileBytes = uint64_t{512} << 20;

// Width and height from a PNG or JPEG header, read without decoding. Nothing for other
// formats and for headers that are cut short or malformed.
std::optional<cv::Size> ProbePictureSize(std::span<const uint8_t> bytes);

// Reads the photo upright (its orientation tag applied) as 8-bit BGR, scaled down to fit
// `maxSide` when larger. False with `error` set, and `bgr` empty, for a missing,
// unreadable, corrupt, tiny or huge photo.
bool LoadIdPhoto(const std::string& path, int maxSide, cv::Mat& bgr, std::string& error);

}  // namespace vesk::host
