/*
 * Joins whole-file IO to the codecs: Read loads, decodes and then wipes the encoded bytes, while
 * the writers encode fully in memory before any file is touched.
 */
#include "platform/io/image_file.h"

#include "platform/io/file_system.h"
#include "platform/io/wipe.h"

namespace vesk::ImageFile {

std::optional<Image> Read(const std::string& path, const DecodeLimits& limits) {
  auto bytes = FileSystem::ReadFile(path, limits.maxBytes);
  if (!bytes) return std::nullopt;
  auto image = DecodeImage(*bytes, limits, path);
  // Pictures may be private; leave no copy of the file behind in freed memory.
  WipeBytes(*bytes);
  // Empty when decoding failed; the wipe above has run in that case too.
  return image;
}

bool WritePng(const std::string& path, const Image& image, int zlibLevel) {
  const std::vector<uint8_t> bytes = EncodePng(image, zlibLevel);
  // No bytes means the encoder failed and has logged why; skipping the write keeps the old file.
  return !bytes.empty() && FileSystem::WriteFile(path, bytes);
}

bool WritePngFast(const std::string& path, const Image& image) {
  const std::vector<uint8_t> bytes = EncodePngFast(image);
  return !bytes.empty() && FileSystem::WriteFile(path, bytes);
}

bool WriteJpeg(const std::string& path, const Image& image, int quality) {
  const std::vector<uint8_t> bytes = EncodeJpeg(image, quality);
  return !bytes.empty() && FileSystem::WriteFile(path, bytes);
}

}  // namespace vesk::ImageFile
