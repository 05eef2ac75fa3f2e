#include "runner/idphoto_result.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_pictures.h"
#include "runner/picture_density.h"

namespace vesk::host {
namespace {

std::vector<uint8_t> Encode(const cv::Mat& picture, bool png, int quality) {
  std::vector<uint8_t> bytes;
  const std::vector<int> parameters =
      png ? PngParameters() : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, quality};
  try {
    if (!cv::imencode(png ? ".png" : ".jpg", picture, bytes, parameters)) bytes.clear();
  } catch (const cv::Exception&) {
    bytes.clear();
  }
  return bytes;
}

}  // namespace

cv::Mat FinishPicture(const cv::Mat& engineBgra, const CropPlan* plan, bool keepAlpha) {
  cv::Mat picture = plan ? ApplyCrop(engineBgra, *plan) : engineBgra;
  // The engine's colour outside the person is already the new background; its alpha is
  // only the person's outline, which a viewer would show as a hole.
  if (!keepAlpha && picture.channels() == 4) cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
  return picture;
}

bool EncodeResult(const std::string& path, const cv::Mat& picture, int dpi, int maxKb, EncodedPicture& encoded,
                  std::string& error) {
  encoded = EncodedPicture{};
  const bool png = IsPngPath(path);
  if (png || maxKb <= 0) {
    encoded.bytes = Encode(picture, png, kJpegQuality);
    encoded.quality = png ? 0 : kJpegQuality;
  } else {
    // The file shrinks with the quality: the highest that fits, by halving the range.
    const size_t limit = static_cast<size_t>(maxKb) * 1024;
    int low = 1, high = kJpegQuality;
    size_t smallest = 0;
    while (low <= high) {
      const int quality = (low + high) / 2;
      std::vector<uint8_t> bytes = Encode(picture, false, quality);
      if (bytes.empty()) break;
      smallest = smallest == 0 ? bytes.size() : std::min(smallest, bytes.size());
      if (bytes.size() + 18 <= limit) {  // room for the JFIF segment the density may add
        encoded.bytes = std::move(bytes);
        encoded.quality = quality;
        low = quality + 1;
      } else {
        high = quality - 1;
      }
    }
    if (encoded.bytes.empty()) {
      error = "no JPEG of " + std::to_string(picture.cols) + " x " + std::to_string(picture.rows) + " fits in " +
              std::to_string(maxKb) + " KB (the smallest, at quality 1, is " + std::to_string((smallest + 1023) / 1024) +
              " KB): allow more KB, or a smaller --size or --dpi";
      return false;
    }
  }
  if (encoded.bytes.empty() || !WritePictureDpi(encoded.bytes, dpi)) {
    error = "cannot encode " + path;
    return false;
  }
  return true;
}

}  // namespace vesk::host
