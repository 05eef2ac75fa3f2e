#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/id_crop.h"

namespace vesk::host {

// The picture the user gets from the engine's (8-bit BGRA, alpha = the person): cropped
// by `plan` when there is one, and opaque (BGR) unless the cut-out is kept.
cv::Mat FinishPicture(const cv::Mat& engineBgra, const CropPlan* plan, bool keepAlpha);

// A picture encoded for `path` (PNG or JPEG by its extension) with `dpi` stored in it.
struct EncodedPicture {
  std::vector<uint8_t> bytes;
  int quality = 0;  // a JPEG's quality; 0 for a PNG
};

// JPEG quality when no file size is asked for.
constexpr int kJpegQuality = 95;

// Encodes at kJpegQuality, or, with `maxKb` > 0, at the highest quality whose file fits in
// that many KB (1024 bytes). False with `error` set when it cannot encode, or when not
// even the lowest quality fits.
bool EncodeResult(const std::string& path, const cv::Mat& picture, int dpi, int maxKb, EncodedPicture& encoded,
                  std::string& error);

}  // namespace vesk::host
