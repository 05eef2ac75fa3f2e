/*
 * Turns a photo file into upright BGR pixels no longer than the asked side, or into an error text.
 * The bytes pass gates that run from cheap to costly: the file's size, the dimensions in its
 * header, a trial decode by the engine's decoder whose picture is dropped, and the OpenCV decode
 * that yields the pixels. The header limits have to come before both decoders, since they bound
 * how much memory a decode may take. All steps work on one buffer, read once at the start.
 */
#include "runner/idphoto_photo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/io/image_codec.h"

namespace vesk::host {
namespace {

// Checks no bounds: callers make sure that `at + count` lies inside `bytes`. More than 4 bytes
// would push the first ones out of the result. The bytes 04 B0 give 4 * 256 + 176 = 1200.
uint32_t BigEndian(std::span<const uint8_t> bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

std::optional<cv::Size> PngSize(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr uint8_t kHeaderChunk[] = {'I', 'H', 'D', 'R'};
  // 24 bytes cover the signature (8), the chunk's length and type (4 + 4), and width and height (4
  // + 4). The size test stands first so that neither comparison reads past the end.
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
      !std::equal(std::begin(kHeaderChunk), std::end(kHeaderChunk), bytes.begin() + 12)) {
    return std::nullopt;
  }
  const uint32_t width = BigEndian(bytes, 16, 4), height = BigEndian(bytes, 20, 4);
  // Larger values would turn negative in the int fields of cv::Size.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

// Walks the JPEG's marker segments up to the first frame header.
std::optional<cv::Size> JpegSize(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  // Four bytes are a marker and its length. A file that ends before its frame header leaves the
  // loop here and yields nothing.
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    const size_t length = BigEndian(bytes, at + 2, 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie within the range of frame markers but start no frame: they hold Huffman
    // tables, a reserved extension and arithmetic coding conditions.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The length counts its own 2 bytes, then precision (1), height (2) and width (2), hence 7;
      // with the marker's 2 bytes the reads below end at `at + 9`.
      if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
      const uint32_t height = BigEndian(bytes, at + 5, 2), width = BigEndian(bytes, at + 7, 2);
      if (width == 0 || height == 0) return std::nullopt;
      return cv::Size(static_cast<int>(width), static_cast<int>(height));
    }
    // The length leaves out the marker's two bytes: a segment at 2 with length 16 puts the next
    // marker at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

bool ReadFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    error = "no photo at \"" + path + "\"";
    return false;
  }
  const auto size = std::filesystem::file_size(path, ec);
  // `ec` has to be tested as well, because a failed file_size returns the largest value of its
  // type. The buffer is allocated only after this limit.
  if (ec || size > maxBytes) {
    error = "\"" + path + "\" is " + (ec ? "unreadable" : "too large a file (over " + std::to_string(maxBytes >> 20) + " MB)");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.resize(static_cast<size_t>(size));
  // A file that shrank since its size was taken fails here; an empty one passes and is refused by
  // the header probe.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read \"" + path + "\"";
    return false;
  }
  return true;
}

std::string SizeText(cv::Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

}  // namespace

std::optional<cv::Size> ProbePictureSize(std::span<const uint8_t> bytes) {
  if (auto size = PngSize(bytes)) return size;
  return JpegSize(bytes);
}

bool LoadIdPhoto(const std::string& path, int maxSide, cv::Mat& bgr, std::string& error) {
  bgr.release();
  const DecodeLimits limits;  // the engine's own
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, limits.maxBytes, bytes, error)) return false;

  const std::optional<cv::Size> header = ProbePictureSize(bytes);
  if (!header) {
    error = "\"" + path + "\" is not a readable picture (a PNG or JPEG is needed)";
    return false;
  }
  // Widened before multiplying: 65535 x 65535, which a JPEG header can state, does not fit in an
  // int.
  if (static_cast<int64_t>(header->width) * header->height > limits.maxPixels ||
      std::max(header->width, header->height) > limits.maxDimension) {
    error = "\"" + path + "\" is too large (" + SizeText(*header) + "; at most " +
            std::to_string(limits.maxPixels / 1'000'000) + " megapixels and " +
            std::to_string(limits.maxDimension) + " pixels a side)";
    return false;
  }
  // The engine's decoder refuses damaged data (a JPEG cut short and closed again, corrupt
  // entropy data) that the general decoder below would pad with grey; the general decoder
  // is still the one that turns the photo upright by its orientation tag.
  if (!DecodeImage(bytes, limits, path)) {
    error = "\"" + path + "\" is not a readable picture (corrupt or cut short)";
    return false;
  }

  // A big JPEG decodes straight to a half, quarter or eighth, as long as that still
  // covers the size the photo is scaled to.
  int flags = cv::IMREAD_COLOR;
  const bool jpeg = bytes.size() > 1 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  if (jpeg) {
    const int longSide = std::max(header->width, header->height);
    const int shortSide = std::min(header->width, header->height);
    for (const auto& [factor, reduced] : {std::pair{8, cv::IMREAD_REDUCED_COLOR_8}, {4, cv::IMREAD_REDUCED_COLOR_4},
                                         {2, cv::IMREAD_REDUCED_COLOR_2}}) {
      // The strongest reduction is tried first and the first that fits wins. For 9000 x 6000 and a
      // `maxSide` of 2048, an eighth gives 1125, too short, and a quarter gives 2250, which the
      // resize below then brings to 2048. Long and short side are compared, not width and height,
      // so a turn by the orientation tag changes nothing.
      if (longSide / factor >= maxSide && shortSide / factor >= kIdPhotoMinSide) {
        flags = reduced;
        break;
      }
    }
  }
  try {
    bgr = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8U, bytes.data()), flags);
  } catch (const cv::Exception&) {
    bgr.release();
  }
  if (bgr.empty()) {
    error = "\"" + path + "\" is not a readable picture";
    return false;
  }
  const cv::Size original = bgr.size();
  const int longSide = std::max(bgr.cols, bgr.rows);
  if (longSide > maxSide) {
    // One factor for both sides keeps the proportions, and adding 0.5 rounds to the nearest pixel:
    // 3000 x 2000 at 2048 becomes 2048 x 1365.
    const double scale = static_cast<double>(maxSide) / longSide;
    const cv::Size size(std::max(1, static_cast<int>(bgr.cols * scale + 0.5)),
                        std::max(1, static_cast<int>(bgr.rows * scale + 0.5)));
    cv::Mat scaled;
    cv::resize(bgr, scaled, size, 0, 0, cv::INTER_AREA);
    bgr = scaled;
  }
  // Tested after scaling, since a long narrow photo can become too thin: 4000 x 200 at a `maxSide`
  // of 1000 ends as 1000 x 50.
  if (std::min(bgr.cols, bgr.rows) < kIdPhotoMinSide) {
    error = "\"" + path + "\" is too small for an ID photo (" + SizeText(original) +
            (bgr.size() == original ? "" : ", " + SizeText(bgr.size()) + " at the largest size asked for") +
            "; at least " + std::to_string(kIdPhotoMinSide) + " pixels on each side)";
    bgr.release();
    return false;
  }
  return true;
}

}  // namespace vesk::host
