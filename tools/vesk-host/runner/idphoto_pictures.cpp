/*
 * Draws the job's helper pictures and encodes pictures in memory. The drawing functions leave
 * their input pixels untouched and return a matrix for the caller to encode or show. Encoding
 * picks format and parameters from the path's extension alone, writes no file, and reports failure
 * as an empty vector instead of an exception.
 */
#include "runner/idphoto_pictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vesk::host {
namespace {

// Landmark groups of the 106-point model: first index and colour (BGR).
struct Group {
  int first;
  cv::Scalar colour;
};
constexpr int kLandmarks = 106;
// Sorted by `first`, as ColourOf needs: a group runs up to the next entry's `first`, and the last
// one to the end of the points.
const Group kGroups[] = {
    {0, {255, 255, 0}},    // contour
    {33, {0, 200, 255}},   // brows
    {43, {0, 255, 0}},     // nose
    {52, {255, 0, 255}},   // eyes
    {64, {0, 200, 255}},   // lower brow edges
    {72, {255, 0, 255}},   // lids and pupils
    {78, {0, 255, 0}},     // nose sides
    {84, {0, 0, 255}},     // lips
    {104, {255, 0, 255}},  // pupils
};

cv::Scalar ColourOf(int index) {
  cv::Scalar colour = kGroups[0].colour;
  for (const Group& group : kGroups) {
    // No break, so the last group starting at or before the index wins: 70 passes 0, 33, 43, 52
    // and 64 and keeps the colour of 64.
    if (index >= group.first) colour = group.colour;
  }
  return colour;
}

}  // namespace

cv::Mat SideBySide(const cv::Mat& before, const cv::Mat& after) {
  cv::Mat scaled = after;
  if (after.rows != before.rows) {
    // Keeps the result's proportions: 600 x 800 beside a photo 1200 high becomes 900 x 1200. Equal
    // heights are a must, because hconcat refuses matrices whose rows or types differ.
    const int width = std::max(1, static_cast<int>(after.cols * static_cast<double>(before.rows) / after.rows + 0.5));
    cv::resize(after, scaled, cv::Size(width, before.rows), 0, 0, cv::INTER_AREA);
  }
  cv::Mat both;
  cv::hconcat(before, scaled, both);
  return both;
}

cv::Mat DrawLandmarks(const cv::Mat& bgr, const std::vector<HostFace>& faces) {
  cv::Mat drawn = bgr.clone();
  // Dots grow with the picture: radius 10 for a short side of 2048, and 1 for anything under 400.
  const int radius = std::max(1, std::min(bgr.cols, bgr.rows) / 200);
  for (const HostFace& face : faces) {
    // Points are stored as x, y pairs, so half the size is their number; a face with fewer than
    // 106 gets just those drawn.
    const int count = std::min<int>(kLandmarks, static_cast<int>(face.points.size() / 2));
    for (int i = 0; i < count; ++i) {
      // Normalised with y up; OpenCV's rows run down.
      const cv::Point2f at(face.points[2 * i] * bgr.cols, (1.0f - face.points[2 * i + 1]) * bgr.rows);
      cv::circle(drawn, at, radius, ColourOf(i), cv::FILLED, cv::LINE_AA);
    }
  }
  return drawn;
}

const std::vector<int>& PngParameters() {
  // Key and value alternate, as OpenCV expects. The list is built once and lives until the program
  // ends, so callers may keep the reference.
  static const std::vector<int> parameters = {cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY,
                                              cv::IMWRITE_PNG_STRATEGY_RLE};
  return parameters;
}

std::vector<unsigned char> EncodeForPath(const std::string& path, const cv::Mat& picture) {
  std::vector<unsigned char> bytes;
  const bool png = IsPngPath(path);
  const std::vector<int> parameters =
      png ? PngParameters() : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 95};
  try {
    // Any extension other than .png, even none, is encoded as JPEG.
    if (!cv::imencode(png ? ".png" : ".jpg", picture, bytes, parameters)) bytes.clear();
  } catch (const cv::Exception&) {
    bytes.clear();
  }
  return bytes;
}

bool IsPngPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because tolower is undefined for negative values, which
  // non-ASCII bytes can have as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

}  // namespace vesk::host
