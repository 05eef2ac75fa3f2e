// What the job writes beside the engine's picture: the print resolution, the JPEG that
// fits a file size, and the print sheet.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/id_formats.h"
#include "runner/idphoto_result.h"
#include "runner/picture_density.h"
#include "runner/print_sheet.h"

namespace vesk::host {
namespace {

// A photo-like picture: smooth shading with fine noise, which JPEG cannot shrink away.
cv::Mat Textured(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
  // The blur ties neighbouring pixels together, giving soft shading, but leaves enough variation
  // to keep the JPEG large.
  cv::GaussianBlur(picture, picture, cv::Size(5, 5), 1.2);
  return picture;
}

std::vector<uint8_t> Encode(const char* type, const cv::Mat& picture) {
  std::vector<uint8_t> bytes;
  cv::imencode(type, picture, bytes);
  return bytes;
}

TEST(PictureDpi, WrittenAndReadBackInPngAndJpeg) {
  const cv::Mat picture = Textured({64, 48});
  std::vector<uint8_t> jpegWithoutJfif = Encode(".jpg", picture);
  ASSERT_EQ(jpegWithoutJfif[3], 0xE0);
  // The segment length is big-endian and counts its own two bytes but not the marker. Adding the
  // two-byte start marker and the two-byte segment marker gives the segment's end: a length of 16
  // ends at byte 20.
  const size_t app0 = 2 + 2 + (jpegWithoutJfif[4] << 8 | jpegWithoutJfif[5]);
  // The start marker stays, so this is still a JPEG, only without the header segment that can hold
  // a density.
  jpegWithoutJfif.erase(jpegWithoutJfif.begin() + 2, jpegWithoutJfif.begin() + static_cast<long>(app0));
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"png", Encode(".png", picture)}, {"jpeg", Encode(".jpg", picture)}, {"jpeg without JFIF", jpegWithoutJfif}};
  // A copy of each case, because WritePictureDpi edits the bytes in place and the table is const.
  for (auto c : cases) {
    EXPECT_EQ(ReadPictureDpi(c.bytes), std::nullopt) << c.what << ": none to begin with";
    for (const int dpi : {300, 72, 600}) {  // each replaces the one before
      ASSERT_TRUE(WritePictureDpi(c.bytes, dpi)) << c.what;
      EXPECT_EQ(ReadPictureDpi(c.bytes), dpi) << c.what;
    }
    const cv::Mat decoded = cv::imdecode(c.bytes, cv::IMREAD_COLOR);
    ASSERT_EQ(decoded.size(), picture.size()) << c.what << ": still a picture";
    // NORM_INF is the largest difference in any channel. Below 1 means PNG pixels are identical,
    // while JPEG is lossy and gets a wide margin.
    EXPECT_LT(cv::norm(decoded, picture, cv::NORM_INF), std::string(c.what) == "png" ? 1 : 60) << c.what;
  }
  std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  EXPECT_FALSE(WritePictureDpi(text, 300));
  // A refused buffer keeps its length.
  EXPECT_EQ(text.size(), 13u);
}

TEST(PictureEncoding, JpegFitsTheFileSizeAtTheBestQuality) {
  const cv::Mat picture = Textured({413, 531});
  EncodedPicture encoded;
  std::string error;
  ASSERT_TRUE(EncodeResult("id.jpg", picture, 300, 60, encoded, error)) << error;
  // The limit is in units of 1024 bytes, so 60 allows 61440, and the resolution must be there
  // within it.
  EXPECT_LE(encoded.bytes.size(), 60u * 1024);
  EXPECT_EQ(ReadPictureDpi(encoded.bytes), 300);
  // Strictly between the ends, so the size limit really lowered the quality and there is a higher
  // step to try below.
  ASSERT_GT(encoded.quality, 1);
  ASSERT_LT(encoded.quality, kJpegQuality);
  std::vector<uint8_t> better;
  cv::imencode(".jpg", picture, better, {cv::IMWRITE_JPEG_QUALITY, encoded.quality + 1});
  EXPECT_GT(better.size() + 18, 60u * 1024) << "one step better would not fit";

  // Four million noisy pixels cannot be squeezed into 5 KB, so the call must fail with a message
  // instead of returning an oversized file.
  EXPECT_FALSE(EncodeResult("id.jpg", Textured({2000, 2000}), 300, 5, encoded, error));
  EXPECT_NE(error.find("fits in 5 KB"), std::string::npos) << error;

  ASSERT_TRUE(EncodeResult("id.png", picture, 600, 0, encoded, error)) << error;
  EXPECT_EQ(ReadPictureDpi(encoded.bytes), 600);
}

TEST(PrintSheet, AsManyCopiesAsFitWithCutMarksOutsideThePhotos) {
  std::string error;
  const auto passport = ParsePhotoFormat("passport", 300, error);
  // Mat takes rows before columns, hence height first. One flat colour lets the copies be counted
  // by exact pixel value.
  const cv::Mat photo(passport->HeightPixels(300), passport->WidthPixels(300), CV_8UC3, cv::Scalar(200, 120, 40));
  const struct {
    const char* paper;
    int copies;
  } cases[] = {{"6x4in", 6}, {"4x6in", 6}, {"a4", 30}, {"50x60mm", 1}, {"30x30mm", 0}};
  for (const auto& c : cases) {
    const auto paper = ParsePaper(c.paper, error);
    ASSERT_TRUE(paper) << error;
    const PrintSheet sheet = LayOutSheet(photo, *paper, 300);
    EXPECT_EQ(sheet.copies(), c.copies) << c.paper;
    // Paper smaller than the photo is not an error: the layout has no copies and an empty picture.
    if (c.copies == 0) {
      EXPECT_TRUE(sheet.picture.empty());
      continue;
    }
    const cv::Size paperPixels(MmToPixels(paper->widthMm, 300), MmToPixels(paper->heightMm, 300));
    // The sheet may be turned to fit more copies, so either orientation is accepted.
    EXPECT_TRUE(sheet.picture.size() == paperPixels ||
                sheet.picture.size() == cv::Size(paperPixels.height, paperPixels.width))
        << c.paper;
    // Every copy whole, the marks grey and thin, and only where nothing is printed.
    cv::Mat photoPixels, markPixels;
    cv::inRange(sheet.picture, cv::Scalar(200, 120, 40), cv::Scalar(200, 120, 40), photoPixels);
    // This range leaves out pure white paper but takes in the photo colour too, which is why the
    // photo pixels are masked out next.
    cv::inRange(sheet.picture, cv::Scalar(1, 1, 1), cv::Scalar(254, 254, 254), markPixels);
    markPixels &= ~photoPixels;
    // An exact total: a cropped or overlapped copy, or a mark drawn across one, would lower it.
    EXPECT_EQ(cv::countNonZero(photoPixels), c.copies * static_cast<int>(photo.total())) << c.paper;
    EXPECT_GT(cv::countNonZero(markPixels), 0) << c.paper;
    // Thin marks must cover less than 2% of the sheet.
    EXPECT_LT(cv::countNonZero(markPixels), sheet.picture.total() / 50) << c.paper;
  }
}

}  // namespace
}  // namespace vesk::host
