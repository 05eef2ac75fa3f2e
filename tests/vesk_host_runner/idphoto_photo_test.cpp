/*
 * Checks the two steps that bring a photo into the job: ProbePictureSize, which reads the stored
 * size from the header bytes, and LoadIdPhoto, which yields an upright 8-bit BGR picture no larger
 * than a given side, or an error. Encode makes pictures in memory, some tests then alter their
 * bytes, and WriteFile puts them on disk for the loader. Each file is removed again after its
 * check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "runner/idphoto_photo.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;

// The extension picks the codec. EXPECT is used because a gtest ASSERT returns without a value and
// so cannot stand in a function that returns one.
std::vector<uint8_t> Encode(const char* extension, cv::Size size) {
  cv::Mat picture(size, CV_8UC3, cv::Scalar(40, 120, 200));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(cv::imencode(extension, picture, bytes));
  return bytes;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The process id keeps parallel runs apart, and the name goes last so that its extension
  // survives.
  const fs::path path = fs::temp_directory_path() / ("vesk_idphoto_photo_" + std::to_string(::getpid()) + "_" + name);
  // The stream is a temporary that closes at the end of this statement, so the bytes are written
  // out before the path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST(IdPhotoPhoto, ProbesPngAndJpegHeaders) {
  // Unequal sides reveal a swapped width and height.
  const std::vector<uint8_t> png = Encode(".png", {37, 21});
  const std::vector<uint8_t> jpeg = Encode(".jpg", {37, 21});
  EXPECT_EQ(ProbePictureSize(png), cv::Size(37, 21));
  EXPECT_EQ(ProbePictureSize(jpeg), cv::Size(37, 21)) << "past the JFIF segment";
  // Twelve bytes of JPEG end inside its first segment, before any frame header. Twenty bytes of
  // PNG hold the width at 16 to 19 but stop just before the height. The GIF start is a picture
  // format the probe does not take.
  const std::vector<uint8_t> cut[] = {
      {jpeg.begin(), jpeg.begin() + 12},
      {png.begin(), png.begin() + 20},
      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
      {},
  };
  for (const auto& bytes : cut) EXPECT_FALSE(ProbePictureSize(bytes)) << bytes.size() << " bytes";
}

TEST(IdPhotoPhoto, LoadsUprightAndScaledToFit) {
  const struct {
    const char* name;
    cv::Size size;
    int maxSide;
    cv::Size expected;
  } cases[] = {
      {"wide.png", {3000, 1000}, 600, {600, 200}},
      {"big.jpg", {4000, 3000}, 1000, {1000, 750}},  // decoded reduced, then scaled exactly
      {"small.png", {300, 200}, 2048, {300, 200}},   // never scaled up
  };
  // The longer side sets the factor for both: 3000 x 1000 within 600 is scaled by 0.2 to 600 x
  // 200.
  for (const auto& c : cases) {
    const std::string path = WriteFile(c.name, Encode(fs::path(c.name).extension().c_str(), c.size));
    cv::Mat bgr;
    std::string error;
    ASSERT_TRUE(LoadIdPhoto(path, c.maxSide, bgr, error)) << c.name << ": " << error;
    EXPECT_EQ(bgr.size(), c.expected) << c.name;
    EXPECT_EQ(bgr.type(), CV_8UC3);
    fs::remove(path);
  }
}

TEST(IdPhotoPhoto, AppliesTheOrientationTag) {
  // A JPEG stored 300 x 200 whose EXIF tag says "turn 90 degrees clockwise to view": the
  // engine ignores the tag, so the job must hand it the picture upright, 200 x 300.
  std::vector<uint8_t> jpeg = Encode(".jpg", {300, 200});
  // The segment's length field, 0x22, counts itself but not the two marker bytes: 2 + 6 + 8 + 2 +
  // 12 + 4 = 34. Any change to the entries must keep it in step.
  const std::vector<uint8_t> exif = {
      0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,        // APP1, 34 bytes
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,            // big-endian TIFF header
      0x00, 0x01,                                              // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00,  // Orientation = 6
      0x00, 0x00, 0x00, 0x00};                                 // no next IFD
  // A JPEG must begin with its two-byte start marker, so the segment goes directly after it.
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  EXPECT_EQ(ProbePictureSize(jpeg), cv::Size(300, 200)) << "the header tells the stored size";
  const std::string path = WriteFile("rotated.jpg", jpeg);
  cv::Mat bgr;
  std::string error;
  ASSERT_TRUE(LoadIdPhoto(path, 2048, bgr, error)) << error;
  EXPECT_EQ(bgr.size(), cv::Size(200, 300));
  fs::remove(path);
}

TEST(IdPhotoPhoto, RefusesUnusablePhotosWithAReason) {
  std::vector<uint8_t> png = Encode(".png", {200, 200});
  std::vector<uint8_t> huge = png;  // a header that claims 30000 x 30000
  // PNG stores width at byte 16 and height at byte 20, high byte first, so 30000 becomes 00 00 75
  // 30. The chunk's checksum is left unchanged, yet the expected message is still the one about
  // size.
  for (int i = 0; i < 2; ++i) {
    const uint32_t side = 30000;
    for (int b = 0; b < 4; ++b) huge[16 + 4 * i + b] = static_cast<uint8_t>(side >> (24 - 8 * b));
  }
  // A run-length BMP claiming 18900 x 18900: a few bytes on disk, a gigabyte decoded.
  std::vector<uint8_t> bmpBomb = Encode(".bmp", {8, 8});
  // BMP keeps width at 18 and height at 22, low byte first: 18900 becomes D4 49 00 00.
  for (int at : {18, 22}) {
    const uint32_t side = 18900;
    for (int b = 0; b < 4; ++b) bmpBomb[at + b] = static_cast<uint8_t>(side >> (8 * b));
  }
  // Noise, so the entropy-coded data is long; cut at three quarters and closed again.
  cv::Mat noise(300, 300, CV_8UC3);
  cv::randu(noise, 0, 255);
  std::vector<uint8_t> cutJpeg;
  ASSERT_TRUE(cv::imencode(".jpg", noise, cutJpeg));
  cutJpeg.resize(cutJpeg.size() * 3 / 4);
  // FF D9 is the end-of-image marker, so a look at the file's last bytes alone would not reveal
  // the missing data.
  cutJpeg.insert(cutJpeg.end(), {0xFF, 0xD9});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fragment;
  } cases[] = {
      {"bomb.bmp", bmpBomb, "a PNG or JPEG is needed"},
      {"cut.jpg", cutJpeg, "corrupt or cut short"},
      {"corrupt.png", {0x13, 0x37, 0x00, 0x42, 0x99}, "not a readable picture"},
      {"truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 3), "not a readable picture"},
      {"tiny.png", Encode(".png", {40, 40}), "too small for an ID photo (40 x 40"},
      {"sliver.png", Encode(".png", {4000, 100}), "too small"},  // 2048 x 51 once scaled
      {"huge.png", huge, "too large (30000 x 30000"},
  };
  for (const auto& c : cases) {
    const std::string path = WriteFile(c.name, c.bytes);
    cv::Mat bgr;
    std::string error;
    EXPECT_FALSE(LoadIdPhoto(path, 2048, bgr, error)) << c.name;
    // A refusal must leave no picture behind, not even a partly decoded one.
    EXPECT_TRUE(bgr.empty()) << c.name;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << " gave: " << error;
    fs::remove(path);
  }
  cv::Mat bgr;
  std::string error;
  EXPECT_FALSE(LoadIdPhoto("/no/such/photo.jpg", 2048, bgr, error));
  EXPECT_NE(error.find("no photo at"), std::string::npos) << error;
  // The folder exists, so a test for existence alone would not refuse it.
  EXPECT_FALSE(LoadIdPhoto(fs::temp_directory_path().string(), 2048, bgr, error)) << "a folder is no photo";
}

}  // namespace
}  // namespace vesk::host
