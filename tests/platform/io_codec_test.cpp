/*
 * Tests the PNG and JPEG decoder and encoders through bytes in memory. Fixtures write files with
 * known pixels, DecodeImage reads them back, and the result is compared exactly for PNG and within
 * a tolerance for JPEG. Decoded pictures are RGBA with the bottom row first, while fixture
 * functions count y from the top, so comparisons flip the row. The refusal tests capture the log
 * around each call and expect an empty result together with exactly one line giving the reason.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "io_fixtures.h"
#include "platform/io/image_codec.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Here y is a row in memory, so 0 is the bottom of the picture; callers that think from the top
// pass height - 1 - y.
Rgba at(const Image& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Largest per-channel difference between two images of the same size.
int maxDifference(const Image& a, const Image& b, bool withAlpha) {
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    // Every fourth byte is alpha. JPEG comparisons leave it out, because the decoded file has 255
    // where the original may have less.
    if (!withAlpha && i % 4 == 3) continue;
    worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  }
  return worst;
}

// Pairs a layout for test::WritePngFixture with the pixels its decode must give. The layout's
// sample function returns raw file samples at the file's bit depth, whereas expected returns the
// final 8-bit RGBA.
struct PngCase {
  std::string name;
  test::PngLayout layout;
  // The expected pixel at (x, y counted from the top), as the picture is meant.
  std::function<Rgba(int x, int y)> expected;
};

// Stays within 8 bits for the 5 x 4 pictures below: the largest value is 4 * 50 + 3 * 13 = 239.
uint8_t grey(int x, int y) { return uint8_t(x * 50 + y * 13); }

// Builds the cases through add, which fills in the common fields. Fields that only some layouts
// need, such as the palette, the colour key or the filters, are set afterwards through the pointer
// add returns.
std::vector<PngCase> pngCases() {
  // Five 1-bit samples use 5 of 8 bits, and five 4-bit samples use 20 of 24, so the reader has to
  // stop inside the last byte and start the next row on a fresh one.
  const int w = 5, h = 4;  // odd width: sub-byte rows end mid-byte
  std::vector<PngCase> cases;
  auto add = [&](const char* name, int colorType, int bitDepth, auto sample, auto expected) {
    PngCase c{name, {}, expected};
    c.layout.width = w;
    c.layout.height = h;
    c.layout.colorType = colorType;
    c.layout.bitDepth = bitDepth;
    c.layout.sample = sample;
    cases.push_back(c);
    // The pointer leads into the vector and is good only until the next add, which may move the
    // elements. Finish changing a case before adding another.
    return &cases.back();
  };
  add("grey8", PNG_COLOR_TYPE_GRAY, 8, [](int x, int y, int) { return grey(x, y); },
      [](int x, int y) { return Rgba{grey(x, y), grey(x, y), grey(x, y), 255}; });
  add("grey1", PNG_COLOR_TYPE_GRAY, 1, [](int x, int y, int) { return uint32_t((x + y) % 2); },
      [](int x, int y) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return Rgba{v, v, v, 255};
      });
  add("grey4", PNG_COLOR_TYPE_GRAY, 4, [](int x, int y, int) { return uint32_t((x + 5 * y) % 16); },
      [](int x, int y) {
        // A 4-bit sample spreads over the 8-bit range by a factor of 17, since 15 * 17 = 255. At
        // (1, 2) the sample is 11 and the pixel 187.
        const uint8_t v = uint8_t((x + 5 * y) % 16 * 17);
        return Rgba{v, v, v, 255};
      });
  // Alpha falls from 255 at (0, 0) to 255 - 160 - 3 = 92 at (4, 3), so it never wraps and differs
  // from the grey value's pattern.
  add("grey+alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8,
      [](int x, int y, int c) { return c == 0 ? grey(x, y) : uint32_t(255 - x * 40 - y); },
      [](int x, int y) { return Rgba{grey(x, y), grey(x, y), grey(x, y), uint8_t(255 - x * 40 - y)}; });
  // 16-bit samples just below the half step: rounding gives g, taking the high byte g + 1.
  add("grey16", PNG_COLOR_TYPE_GRAY, 16, [](int x, int y, int) { return grey(x, y) * 257u + 128; },
      [](int x, int y) { return Rgba{grey(x, y), grey(x, y), grey(x, y), 255}; });
  // Each sample is the wanted byte times 257 plus 100, which rounds back to that byte. At (4, 3)
  // alpha is 233 * 257 + 100 = 59981: dividing by 257 gives 233.4, so 233, while the high byte
  // alone would be 234. The four channels lie 50 apart, which shows up any swap.
  add("rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16,
      [](int x, int y, int c) { return uint32_t((c * 50 + x * 20 + y) * 257 + 100); },
      [](int x, int y) {
        const int v = x * 20 + y;
        return Rgba{uint8_t(v), uint8_t(v + 50), uint8_t(v + 100), uint8_t(v + 150)};
      });
  PngCase* palette = add(
      "palette8+tRNS", PNG_COLOR_TYPE_PALETTE, 8, [](int x, int y, int) { return uint32_t((x + y) % 4); },
      [](int x, int y) {
        static const Rgba colours[4] = {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}, {9, 8, 7, 255}};
        return colours[(x + y) % 4];
      });
  palette->layout.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
  // Two alpha values for four colours: PNG treats palette entries beyond the end of tRNS as
  // opaque, which is why colours 2 and 3 are expected with 255.
  palette->layout.paletteAlpha = {0, 128};
  // The index (x * 3 + y) % 3 equals y % 3, so each row has one colour. Index 3 would fit in two
  // bits but has no palette entry, and it does not occur.
  PngCase* palette2 = add(
      "palette2", PNG_COLOR_TYPE_PALETTE, 2, [](int x, int y, int) { return uint32_t((x * 3 + y) % 3); },
      [](int x, int y) {
        static const Rgba colours[3] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
        return colours[(x * 3 + y) % 3];
      });
  palette2->layout.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  // Sums may pass 255 and are cut to 8 bits both in the file and in the expected pixel: blue at
  // (4, 3) is 124 + 21 + 160 = 305, stored as 49.
  PngCase* interlaced = add(
      "rgb8 interlaced", PNG_COLOR_TYPE_RGB, 8,
      [](int x, int y, int c) { return uint32_t(x * 31 + y * 7 + c * 80); },
      [](int x, int y) { return Rgba{uint8_t(x * 31 + y * 7), uint8_t(x * 31 + y * 7 + 80), uint8_t(x * 31 + y * 7 + 160), 255}; });
  // The third Adam7 pass starts at row 4, so a picture of 4 rows leaves it empty, and the decoder
  // has to step over it without consuming data.
  interlaced->layout.interlaced = true;
  // Only column 2 holds the key colour (7, 7, 7). The other columns have three different channel
  // values, such as 40, 41, 42, so none of them can match the key. A keyed pixel keeps its colour
  // and gets alpha 0.
  PngCase* keyed = add(
      "rgb8 colour key", PNG_COLOR_TYPE_RGB, 8,
      [](int x, int y, int c) { return uint32_t(x == 2 ? 7 : x * 40 + c); },
      [](int x, int y) {
        return x == 2 ? Rgba{7, 7, 7, 0} : Rgba{uint8_t(x * 40), uint8_t(x * 40 + 1), uint8_t(x * 40 + 2), 255};
      });
  keyed->layout.key = std::array<uint16_t, 3>{7, 7, 7};
  // The layouts of photographs, decoded without libpng: every row filter (the sample's
  // steps make each predict something), in several image data chunks.
  const std::pair<const char*, int> filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},
                                                 {"up", PNG_FILTER_UP},     {"average", PNG_FILTER_AVG},
                                                 {"paeth", PNG_FILTER_PAETH}, {"mixed", PNG_ALL_FILTERS}};
  for (const auto& [filterName, filter] : filters) {
    for (const bool alpha : {false, true}) {
      const auto sample = [](int x, int y, int c) { return uint32_t((x * 71 + y * y * 29 + c * 97) % 256); };
      const std::string name = std::string(alpha ? "rgba8 " : "rgb8 ") + filterName;
      PngCase* direct = add(
          "", alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, sample, [sample, alpha](int x, int y) {
            return Rgba{uint8_t(sample(x, y, 0)), uint8_t(sample(x, y, 1)), uint8_t(sample(x, y, 2)),
                        alpha ? uint8_t(sample(x, y, 3)) : uint8_t(255)};
          });
      direct->name = name;
      // PNG_FILTER_NONE is a nonzero flag, so "none" is passed on to libpng too; a filters value
      // of 0 would leave libpng's own choice in place.
      direct->layout.filters = filter;
      // The picture is 64 bytes before compression for RGB (4 rows of 15 bytes plus a filter byte
      // each), and a 16-byte output buffer makes libpng cut the compressed stream into small IDAT
      // chunks.
      direct->layout.idatBytes = 16;
    }
  }
  return cases;
}

TEST(ImageCodec, DecodesEveryPngLayoutToRgba8BottomRowFirst) {
  for (const PngCase& c : pngCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = test::WritePngFixture(c.layout);
    EXPECT_EQ(DetectImageFormat(file), ImageFormat::Png);
    const auto image = DecodeImage(file, {}, c.name);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.layout.width);
    ASSERT_EQ(image->height, c.layout.height);
    // Size mismatches end the test here, before the loops index pixels by the layout's width and
    // height.
    ASSERT_EQ(image->rgba.size(), size_t(c.layout.width) * c.layout.height * 4);
    for (int y = 0; y < c.layout.height; ++y) {
      for (int x = 0; x < c.layout.width; ++x) {
        // Row 0 of the file is the top of the picture: the last row in memory.
        EXPECT_EQ(at(*image, x, c.layout.height - 1 - y), c.expected(x, y)) << x << "," << y;
      }
    }
  }
}

// The reference comes from libpng's simplified read API, and the comparison allows no difference
// at all. Without the downloaded photo the test is skipped, not failed.
TEST(ImageCodec, TheSamplePhotoDecodesExactlyAsLibpngReadsIt) {
  // A real photograph (RGB, the filters its encoder chose), against libpng's own reading.
  std::FILE* file = std::fopen(VESK_SOURCE_DIR "/out/samples/astronaut.png", "rb");
  if (file == nullptr) GTEST_SKIP() << "no sample photo (scripts/fetch_sample.sh)";
  std::vector<uint8_t> bytes;
  // The character is held in an int so that a byte of 255 is not mistaken for EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);

  png_image reference{};
  // libpng checks the version field when the read begins and refuses the structure if it is not
  // set.
  reference.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&reference, bytes.data(), bytes.size()));
  // The begin call fills in the file's own format. Overwriting it here asks for RGBA, and it has
  // to happen before PNG_IMAGE_SIZE, which computes the buffer size from it.
  reference.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> expected(PNG_IMAGE_SIZE(reference));
  // A row stride of 0 means tightly packed rows with the top one first, which is why the loop
  // below flips them.
  ASSERT_TRUE(png_image_finish_read(&reference, nullptr, expected.data(), 0, nullptr));

  const auto image = DecodeImage(bytes, {}, "sample");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, int(reference.width));
  ASSERT_EQ(image->height, int(reference.height));
  const size_t row = size_t(image->width) * 4;
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* want = expected.data() + size_t(image->height - 1 - y) * row;
    // Compares a whole row at once, from pixel 0 onwards, and stops at the first row that differs.
    ASSERT_EQ(std::memcmp(image->pixel(0, y), want, row), 0) << "row " << y << " from the bottom";
  }
}

// JPEG is lossy, so values are checked within a margin, but a grey file must still come out with
// three identical channels and full alpha.
TEST(ImageCodec, DecodesGreyAndCmykJpegs) {
  const int w = 16, h = 16;
  // Grey: dark at the top, light at the bottom.
  const auto greyFile = test::WriteJpegFixture(w, h, 1, [](int, int y, int) { return uint8_t(y * 16); });
  EXPECT_EQ(DetectImageFormat(greyFile), ImageFormat::Jpeg);
  const auto greyImage = DecodeImage(greyFile, {}, "grey.jpg");
  ASSERT_TRUE(greyImage);
  ASSERT_EQ(greyImage->width, w);
  for (int y = 0; y < h; ++y) {
    // File row y is memory row h - 1 - y, so y * 16 is the grey level written for it, from 0 at
    // the top to 240.
    const Rgba p = at(*greyImage, 5, h - 1 - y);
    EXPECT_NEAR(p[0], y * 16, 6) << y;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);
  }

  // CMYK as image editors write it (Adobe marker, inverted inks): left half red, right blue.
  const auto cmykFile = test::WriteJpegFixture(w, h, 4, [](int x, int, int c) {
    static const uint8_t red[4] = {255, 0, 0, 255};   // C = 0, M = Y = 1, K = 0, inverted
    static const uint8_t blue[4] = {0, 0, 255, 255};  // C = M = 1, Y = 0, K = 0, inverted
    return x < 8 ? red[c] : blue[c];
  });
  const auto cmykImage = DecodeImage(cmykFile, {}, "cmyk.jpg");
  ASSERT_TRUE(cmykImage);
  // The probes lie well inside each half. The colours meet at x = 8, which is also an edge between
  // 8 x 8 JPEG blocks, so no block mixes the two.
  const Rgba left = at(*cmykImage, 2, 8), right = at(*cmykImage, 13, 8);
  EXPECT_GT(left[0], 240);
  EXPECT_LT(left[1], 15);
  EXPECT_LT(left[2], 15);
  EXPECT_LT(right[0], 15);
  EXPECT_LT(right[1], 15);
  EXPECT_GT(right[2], 240);
  EXPECT_EQ(left[3], 255);
}

// Progressive files are accepted as such; it is the number of scans that gets one refused. The
// second fixture has the same size as the first but carries 568 scans, above the 500 named in the
// message.
TEST(ImageCodec, ProgressiveJpegsDecodeUnlessTheirScansRunAway) {
  const auto normal = DecodeImage(test::WriteProgressiveJpegFixture(48, 32, false), {}, "progressive");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->width, 48);
  EXPECT_EQ(normal->height, 32);

  // Starts after the first decode, so the single line counted below belongs to the refused file.
  test::LogCapture log;
  EXPECT_FALSE(DecodeImage(test::WriteProgressiveJpegFixture(48, 32, true), {}, "many scans"));
  ASSERT_EQ(log.texts().size(), 1u);
  EXPECT_NE(log.texts()[0].find("more than 500 progressive scans"), std::string::npos)
      << log.texts()[0];
}

// The effort may change the file's size but not its pixels. The picture's alpha varies from pixel
// to pixel, so comparing the whole buffer also proves that transparent pixels keep their colour
// and alpha.
TEST(ImageCodec, PngRoundTripIsExactAtEveryEffort) {
  const Image original = test::QuadrantImage(37, 23);
  const std::vector<std::pair<const char*, std::function<std::vector<uint8_t>()>>> encoders = {
      {"level 0", [&] { return EncodePng(original, 0); }},
      {"level 1", [&] { return EncodePng(original, 1); }},
      {"level 6", [&] { return EncodePng(original); }},
      {"level 9", [&] { return EncodePng(original, 9); }},
      {"fast", [&] { return EncodePngFast(original); }},
  };
  for (const auto& [name, encode] : encoders) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = encode();
    ASSERT_FALSE(file.empty());
    const auto decoded = DecodeImage(file, {}, "round trip");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, original.width);
    EXPECT_EQ(decoded->height, original.height);
    EXPECT_EQ(decoded->rgba, original.rgba);
  }
}

// The four quadrants have different colours, so a flip or mirror would put the wrong one at a
// centre. The original's alpha goes down to 56, and the decoded one has to be 255.
TEST(ImageCodec, JpegRoundTripKeepsOrientationAndDropsAlpha) {
  const Image original = test::QuadrantImage(64, 48);
  for (int quality : {75, 95, 100}) {
    SCOPED_TRACE(quality);
    const std::vector<uint8_t> file = EncodeJpeg(original, quality);
    ASSERT_FALSE(file.empty());
    const auto decoded = DecodeImage(file, {}, "round trip");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, original.width);
    ASSERT_EQ(decoded->height, original.height);
    // Quadrant centres: bottom-left, bottom-right, top-left, top-right.
    for (auto [x, y] : {std::pair{16, 12}, {48, 12}, {16, 36}, {48, 36}}) {
      const Rgba want = at(original, x, y), got = at(*decoded, x, y);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << x << "," << y << " c" << c;
      EXPECT_EQ(got[3], 255);
    }
  }
  // At high quality the whole picture stays close, edges included (full-resolution chroma).
  const auto decoded = DecodeImage(EncodeJpeg(original, 100), {}, "q100");
  ASSERT_TRUE(decoded);
  // Alpha is excluded: the decoded side is opaque, so it would differ from the original by up to
  // 199.
  EXPECT_LE(maxDifference(*decoded, original, false), 12);
}

// A PNG that is only a signature and a header claiming `width` x `height`.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                               'I', 'H', 'D', 'R'};
  for (uint32_t value : {width, height}) {
    // PNG stores numbers with the high byte first: 100000 is written as 00 01 86 A0.
    for (int shift : {24, 16, 8, 0}) file.push_back(uint8_t(value >> shift));
  }
  for (uint8_t field : {8, 6, 0, 0, 0}) file.push_back(field);  // 8-bit RGBA, no interlace
  // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes, starting after the 8-byte
  // signature and the 4-byte length. A correct one matters here, since otherwise the file could be
  // refused for the checksum and not for its size.
  const uLong crc = crc32(0, file.data() + 12, 17);
  for (int shift : {24, 16, 8, 0}) file.push_back(uint8_t(crc >> shift));
  return file;
}

// Rewrites the size in a baseline JPEG's frame header.
std::vector<uint8_t> jpegClaiming(std::vector<uint8_t> file, uint16_t width, uint16_t height) {
  // The search begins after the two-byte start-of-image marker. From 0xFF 0xC0 onwards come two
  // marker bytes, two length bytes and one precision byte, so height is at offset 5 and width at
  // offset 7, high byte first. The file is taken by value, so the caller's copy stays as it was.
  for (size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] == 0xff && file[i + 1] == 0xc0) {
      file[i + 5] = uint8_t(height >> 8);
      file[i + 6] = uint8_t(height);
      file[i + 7] = uint8_t(width >> 8);
      file[i + 8] = uint8_t(width);
      return file;
    }
  }
  ADD_FAILURE() << "no frame header";
  return file;
}

// Each case is broken in its own way, and each must give no image and one log line with the
// function, the name passed in and the reason. The fixed seed keeps the bytes the same on each
// run.
TEST(ImageCodec, RefusesBadInputWithOneLogLine) {
  std::mt19937 random(7);
  Image noise;
  noise.width = noise.height = 64;
  noise.rgba.resize(64 * 64 * 4);
  // Noise hardly compresses, so most of each file is image data, and cuts or damage at its middle
  // fall there and not in the headers.
  for (uint8_t& v : noise.rgba) v = uint8_t(random());
  const std::vector<uint8_t> png = EncodePng(noise, 6);
  const std::vector<uint8_t> jpeg = EncodeJpeg(noise, 90);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());

  std::vector<uint8_t> randomBytes(4096);
  for (uint8_t& v : randomBytes) v = uint8_t(random());
  std::vector<uint8_t> corruptPng = png;
  corruptPng[png.size() / 2] ^= 0x5a;  // inside the image data: its checksum fails
  const std::string text = "definitely not a picture";
  // Cut at three quarters and closed again with an end-of-image marker, as a broken
  // transfer or a careless tool leaves it: the decoder would fill the rest with grey.
  std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
  cutJpeg.insert(cutJpeg.end(), {0xFF, 0xD9});
  // A flipped byte inside the entropy-coded data.
  std::vector<uint8_t> corruptJpeg = jpeg;
  // Overwrites sixteen bytes with 0xFF. In entropy-coded data 0xFF announces a marker unless a
  // zero byte follows, so the decoder's bit stream breaks off at this point.
  for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 16; ++i) corruptJpeg[i] = 0xFF;

  DecodeLimits wideOpen;  // sides allowed, so only the pixel budget can refuse
  // Raises the side limit above 100000, so the same header that fails on its width by default now
  // gets as far as the check on the total number of pixels.
  wideOpen.maxDimension = 200000;
  DecodeLimits smallFiles;
  smallFiles.maxBytes = 1000;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DecodeLimits limits;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, "no data"},
      {"random bytes", randomBytes, {}, "not a PNG or JPEG"},
      {"text", {text.begin(), text.end()}, {}, "not a PNG or JPEG"},
      {"png signature only", {png.begin(), png.begin() + 8}, {}, "without an image header"},
      {"png header only", pngHeaderOnly(64, 64), {}, "truncated"},
      {"truncated png", {png.begin(), png.begin() + png.size() / 2}, {}, "truncated"},
      {"png with corrupt data", corruptPng, {}, ""},
      {"truncated jpeg", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, {}, "Premature end"},
      {"jpeg marker only", {jpeg.begin(), jpeg.begin() + 3}, {}, ""},
      {"truncated jpeg closed by a marker", cutJpeg, {}, "Corrupt JPEG data"},
      {"jpeg with corrupt data", corruptJpeg, {}, "Corrupt JPEG data"},
      // 100000 x 100000 RGBA is 40 GB: refused from the header, before any allocation.
      {"png too wide", pngHeaderOnly(100000, 100000), {}, "exceeds the largest side of 16384"},
      {"png over pixel budget", pngHeaderOnly(100000, 100000), wideOpen, "exceeds the budget"},
      {"png zero size", pngHeaderOnly(0, 10), {}, "invalid size"},
      {"jpeg too wide", jpegClaiming(jpeg, 60000, 60000), {}, "exceeds the largest side"},
      {"file too large", png, smallFiles, "exceed the limit of 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so that lines from an earlier one do not count.
    test::LogCapture log;
    EXPECT_FALSE(DecodeImage(c.bytes, c.limits, c.name));
    ASSERT_EQ(log.texts().size(), 1u);
    const std::string line = log.texts()[0];
    EXPECT_NE(line.find("DecodeImage"), std::string::npos) << line;
    EXPECT_NE(line.find(c.name), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  }
}

TEST(ImageCodec, CorruptedFilesDecodeOrFailCleanly) {
  // Random damage anywhere in real files: each decode either fails with one log line or
  // gives a whole image; never a crash, a hang or a half-filled buffer (the sanitizer build
  // checks for stray reads and leaks on the error paths).
  const Image picture = test::QuadrantImage(40, 24);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"png", EncodePng(picture, 6)},
      {"interlaced png", test::WritePngFixture([] {
         test::PngLayout layout;
         // Larger than the 8 x 8 Adam7 tile in both directions, so all seven passes contain pixels
         // and damage can hit any of them.
         layout.width = 24;
         layout.height = 17;
         layout.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
         layout.interlaced = true;
         layout.sample = [](int x, int y, int c) { return uint32_t(x * 9 + y * 3 + c); };
         return layout;
       }())},
      {"jpeg", EncodeJpeg(picture, 90)},
  };
  // A fixed seed makes a failing round repeatable; the file's name and the round number lead back
  // to it.
  std::mt19937 random(2024);
  for (const auto& [name, original] : files) {
    if (original.empty()) continue;
    SCOPED_TRACE(name);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> damaged = original;
      // One to four bytes are overwritten. A new value may equal the old one, so some rounds may
      // change nothing, and decoding successfully is an accepted outcome.
      const int flips = 1 + int(random() % 4);
      for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = uint8_t(random());
      // Every third round also cuts the file at a random length, which can be 0 and then tests
      // empty input.
      if (round % 3 == 0) damaged.resize(random() % damaged.size());
      test::LogCapture log;
      const auto image = DecodeImage(damaged, {}, "damaged");
      if (image) {
        // A successful decode may log or not; what counts is that the buffer matches the size the
        // image claims.
        EXPECT_EQ(image->rgba.size(), size_t(image->width) * image->height * 4);
      } else {
        EXPECT_EQ(log.texts().size(), 1u) << round;
      }
    }
  }
}

// Encoders report failure by returning no bytes, with one log line. The bad numbers sit just
// outside the accepted ranges: level 10 after 9, quality 0 before 1 and 101 after 100.
TEST(ImageCodec, EncodersRefuseImagesTheyCannotWrite) {
  Image mismatched;
  mismatched.width = 4;
  mismatched.height = 4;
  // A 4 x 4 picture needs 64 bytes, so an encoder that trusted width and height would read past
  // these 10.
  mismatched.rgba.resize(10);
  const Image good = test::QuadrantImage(4, 4);
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> encode;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"png empty", [] { return EncodePng(Image{}); }, "empty image"},
      {"fast png empty", [] { return EncodePngFast(Image{}); }, "empty image"},
      {"jpeg empty", [] { return EncodeJpeg(Image{}); }, "empty image"},
      {"png wrong byte count", [&] { return EncodePng(mismatched); }, "holds 10 bytes"},
      {"jpeg wrong byte count", [&] { return EncodeJpeg(mismatched); }, "holds 10 bytes"},
      {"png level 10", [&] { return EncodePng(good, 10); }, "zlib level 10"},
      {"jpeg quality 0", [&] { return EncodeJpeg(good, 0); }, "quality 0"},
      {"jpeg quality 101", [&] { return EncodeJpeg(good, 101); }, "quality 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    EXPECT_TRUE(c.encode().empty());
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(c.reason), std::string::npos) << log.texts()[0];
  }
}

}  // namespace
}  // namespace vesk
