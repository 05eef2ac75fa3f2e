// A decode whose rows another thread takes as they are finished: the rows it hands out
// are the picture DecodeImage gives, in stripes from the top down, and a file that fails
// hands out nothing it would have to take back (PNG) or says it failed (JPEG).
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "io_fixtures.h"
#include "platform/io/image_codec.h"
#include "platform/io/streamed_decode.h"
#include "platform/runtime/beside.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

// What the reader saw: the rows put together, bottom row first, and how they came.
struct Streamed {
  bool decoded = false;
  int stripes = 0;
  bool inOrder = true;  // each stripe right below the one before, the top one first
  Image image;
};

Streamed StreamDecode(const std::vector<uint8_t>& file) {
  Streamed out;
  StreamedDecode decode;
  std::vector<ImageRows> taken;
  RunBeside([&] { out.decoded = decode.Run(file, {}, "streamed"); },
            [&] {
              while (std::optional<ImageRows> rows = decode.Next()) taken.push_back(*rows);
            });
  if (taken.empty()) return out;
  out.image.width = taken.front().width;
  out.image.height = taken.front().firstRow + taken.front().rowCount;
  out.image.rgba.resize(size_t(out.image.width) * out.image.height * 4);
  int below = out.image.height;  // the lowest row handed out so far
  for (const ImageRows& rows : taken) {
    ++out.stripes;
    out.inOrder = out.inOrder && rows.firstRow >= 0 && rows.firstRow + rows.rowCount == below &&
                  rows.width == out.image.width && rows.rgba.size() == size_t(rows.width) * rows.rowCount * 4;
    if (!out.inOrder) return out;
    below = rows.firstRow;
    std::memcpy(out.image.pixel(0, rows.firstRow), rows.rgba.data(), rows.rgba.size());
  }
  out.inOrder = out.inOrder && below == 0;
  return out;
}

// Every pixel its own colour, so a row out of place shows.
uint32_t Pattern(int x, int y, int c) { return uint32_t((x * 7 + y * 13 + c * 71 + (x * y) % 29) % 256); }

// A PNG put together by hand from rows that each start with their filter byte.
std::vector<uint8_t> PngFromFilteredRows(int width, int height, int colorType, const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    for (int shift : {24, 16, 8, 0}) file.push_back(uint8_t(data.size() >> shift));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uLong crc = crc32(0, file.data() + start, uInt(file.size() - start));
    for (int shift : {24, 16, 8, 0}) file.push_back(uint8_t(crc >> shift));
  };
  std::vector<uint8_t> header;
  for (int value : {width, height}) {
    for (int shift : {24, 16, 8, 0}) header.push_back(uint8_t(value >> shift));
  }
  header.insert(header.end(), {8, uint8_t(colorType), 0, 0, 0});
  chunk("IHDR", header);
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> deflated(size);
  EXPECT_EQ(compress(deflated.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  deflated.resize(size);
  chunk("IDAT", deflated);
  chunk("IEND", {});
  return file;
}

TEST(StreamedDecode, HandsOutThePictureDecodeImageGivesFromTheTopDown) {
  const int w = 37, h = 300;  // several stripes, the last one short
  auto png = [&](int colorType, int filters, bool interlaced) {
    test::PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.colorType = colorType;
    layout.filters = filters;
    layout.interlaced = interlaced;
    layout.idatBytes = 4096;
    layout.sample = Pattern;
    return test::WritePngFixture(layout);
  };
  const auto rgb = [](int x, int y, int c) { return uint8_t(Pattern(x, y, c)); };
  // How many stripes the reader gets depends on when it wakes; what they hold does not.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"rgb png, every filter", png(PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, false)},
      {"rgba png, paeth", png(PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH, false)},
      // libpng's layouts: the rows are only known to be done at the end.
      {"interlaced png", png(PNG_COLOR_TYPE_RGB, 0, true)},
      {"grey png", png(PNG_COLOR_TYPE_GRAY, 0, false)},
      {"rgb jpeg", test::WriteJpegFixture(w, h, 3, rgb)},
      {"cmyk jpeg", test::WriteJpegFixture(w, h, 4, rgb)},
      {"progressive jpeg", test::WriteProgressiveJpegFixture(w, h, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> expected = DecodeImage(c.file, {}, c.name);
    ASSERT_TRUE(expected);
    const Streamed streamed = StreamDecode(c.file);
    EXPECT_TRUE(streamed.decoded);
    EXPECT_TRUE(streamed.inOrder);
    ASSERT_EQ(streamed.image.width, expected->width);
    ASSERT_EQ(streamed.image.height, expected->height);
    EXPECT_EQ(streamed.image.rgba, expected->rgba);
  }
}

TEST(StreamedDecode, AFileThatFailsIsLoggedOnceAndAPngHandsOutNoRow) {
  const int w = 40, h = 200;
  // Good rows, but the last one names filter 7: found only after everything inflated.
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(y == h - 1 ? 7 : uint8_t(y % 5));
    for (int x = 0; x < w * 3; ++x) raw.push_back(uint8_t(Pattern(x, y, 0)));
  }
  const std::vector<uint8_t> badFilter = PngFromFilteredRows(w, h, PNG_COLOR_TYPE_RGB, raw);
  raw[size_t(h - 1) * (w * 3 + 1)] = 0;
  const std::vector<uint8_t> goodRows = PngFromFilteredRows(w, h, PNG_COLOR_TYPE_RGB, raw);
  ASSERT_TRUE(DecodeImage(goodRows, {}, "good rows")) << "the hand-made file itself is sound";

  std::vector<uint8_t> cutPng(goodRows.begin(), goodRows.end() - 40);
  const std::vector<uint8_t> jpeg = test::WriteJpegFixture(w, h, 3, [](int x, int y, int c) { return uint8_t(Pattern(x, y, c)); });
  // Closed by an end-of-image marker three quarters in: the first rows decode, then it fails.
  std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
  cutJpeg.insert(cutJpeg.end(), {0xFF, 0xD9});

  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
    bool png;
  } cases[] = {
      {"bad filter", badFilter, "filter", true},
      {"truncated png", cutPng, "", true},
      {"truncated jpeg", cutJpeg, "Corrupt JPEG data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    const Streamed streamed = StreamDecode(c.file);
    EXPECT_FALSE(streamed.decoded);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("DecodeImage: cannot decode 'streamed'"), std::string::npos) << log.texts()[0];
    EXPECT_NE(log.texts()[0].find(c.reason), std::string::npos) << log.texts()[0];
    if (c.png) {
      EXPECT_EQ(streamed.stripes, 0);
    }
  }
}

}  // namespace
}  // namespace vesk
