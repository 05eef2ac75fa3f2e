/*
 * Makes the inputs for the io tests: a clean folder for each test, PNG and JPEG files built in
 * memory with libpng and libjpeg, and a four-coloured picture. Both libraries report errors by
 * longjmp, so the code that calls them sits in small functions that return false after a jump. The
 * public functions around these own the vectors, the library structures and the output buffer, and
 * release them on success and failure alike. A failed fixture returns no bytes and marks the
 * running test as failed.
 */
#include "io_fixtures.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace vesk::test {

void TempFolderTest::SetUp() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test name together give each test its own folder, so tests running side by side do
  // not disturb each other.
  root_ = std::filesystem::path(VESK_BINARY_DIR) / "test-tmp" /
          (std::string(info->test_suite_name()) + "." + info->name());
  // Clears what an earlier run left behind if it ended before TearDown.
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

void TempFolderTest::TearDown() { std::filesystem::remove_all(root_); }

namespace {

// Samples per pixel in the file, not in the decoded picture: a palette pixel is a single index.
int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Packs one row the way PNG stores it, with the first sample in the highest bits and the length
// rounded up to whole bytes. Five 4-bit samples take 20 bits, so (20 + 7) / 8 = 3 bytes, and the
// last four bits stay zero.
std::vector<uint8_t> packRow(const PngLayout& layout, int y) {
  const int channels = channelsOf(layout.colorType);
  const size_t bits = size_t(layout.width) * channels * layout.bitDepth;
  std::vector<uint8_t> row((bits + 7) / 8, 0);
  size_t bit = 0;
  for (int x = 0; x < layout.width; ++x) {
    for (int c = 0; c < channels; ++c, bit += layout.bitDepth) {
      const uint32_t v = layout.sample(x, y, c);
      if (layout.bitDepth == 16) {
        // 16-bit samples are stored with the high byte first.
        row[bit / 8] = uint8_t(v >> 8);
        row[bit / 8 + 1] = uint8_t(v);
      } else if (layout.bitDepth == 8) {
        row[bit / 8] = uint8_t(v);
      } else {
        // At 4 bits the first sample is shifted by 8 - 4 - 0 = 4 and the second by 8 - 4 - 4 = 0.
        // The bits are merged into a zeroed byte, so a sample must fit its bit depth or it would
        // spill into its neighbour.
        row[bit / 8] |= uint8_t(v << (8 - layout.bitDepth - bit % 8));
      }
    }
  }
  return row;
}

// libpng hands back the pointer given to png_set_write_fn, which is the output vector.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but passing null would select libpng's default flush, which takes
// the pointer for a FILE.
void noFlush(png_structp) {}

bool writePng(png_structp png, png_infop info, const PngLayout& layout, std::vector<uint8_t>* out,
              png_bytepp rows, png_colorp palette, png_color_16p key) {
  // An error in a later libpng call jumps back here and returns false. The vectors belong to the
  // caller because a longjmp must not skip C++ destructors.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, noFlush);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) png_set_PLTE(png, info, palette, int(layout.palette.size()));
  // Palette alpha and a colour key share the tRNS chunk, so only one is written, and the palette
  // alpha goes first if a layout sets both.
  if (!layout.paletteAlpha.empty()) {
    png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
  } else if (layout.key) {
    png_set_tRNS(png, info, nullptr, 0, key);
  }
  if (layout.filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filters);
  // libpng writes an IDAT chunk whenever this buffer is full, so a small size yields many chunks.
  if (layout.idatBytes != 0) png_set_compression_buffer_size(png, layout.idatBytes);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// The manager has to stay the first member: jpegFail receives a pointer to it and casts that to
// the whole structure.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping out
// turns the error into a failed fixture.
void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

bool writeJpeg(jpeg_compress_struct* cinfo, JpegError* error, int width, int height,
               int components, int quality, std::vector<std::vector<uint8_t>>& rows,
               unsigned char** buffer, unsigned long* size) {
  // Set before jpeg_create_compress, which can already report an error through it.
  cinfo->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = jpegFail;
  if (setjmp(error->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = components;
  cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  for (auto& row : rows) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(cinfo, &pointer, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> WritePngFixture(const PngLayout& layout) {
  std::vector<std::vector<uint8_t>> packed;
  std::vector<png_bytep> rows;
  for (int y = 0; y < layout.height; ++y) packed.push_back(packRow(layout, y));
  for (auto& row : packed) rows.push_back(row.data());
  std::vector<png_color> palette;
  for (const auto& entry : layout.palette) palette.push_back({entry[0], entry[1], entry[2]});
  png_color_16 key{};
  if (layout.key) {
    // libpng reads the grey field or the three colour fields depending on the colour type, so both
    // are filled. For grey files the first entry is the key.
    key.gray = (*layout.key)[0];
    key.red = (*layout.key)[0];
    key.green = (*layout.key)[1];
    key.blue = (*layout.key)[2];
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  const bool ok = writePng(png, info, layout, &out, rows.data(), palette.data(), &key);
  // Reached after success and after an error, because writePng returns in both cases.
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok) << "fixture PNG not written";
  return ok ? out : std::vector<uint8_t>{};
}

std::vector<uint8_t> WriteJpegFixture(int width, int height, int components,
                                      const std::function<uint8_t(int, int, int)>& sample,
                                      int quality) {
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) rows[y][size_t(x) * components + c] = sample(x, y, c);
    }
  }
  // Starts zeroed, so jpeg_destroy_compress finds nothing to release if creation failed early.
  jpeg_compress_struct cinfo{};
  JpegError error{};
  // With a null buffer, jpeg_mem_dest allocates one by malloc and lets it grow. The caller owns
  // it, hence the free after the copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = writeJpeg(&cinfo, &error, width, height, components, quality, rows, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out;
  if (ok) out.assign(buffer, buffer + size);
  free(buffer);
  EXPECT_TRUE(ok) << "fixture JPEG not written";
  return out;
}

namespace {

bool writeProgressive(jpeg_compress_struct* cinfo, JpegError* error, int width, int height,
                      const std::vector<jpeg_scan_info>* script, std::vector<uint8_t>& pixels,
                      unsigned char** buffer, unsigned long* size) {
  cinfo->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = jpegFail;
  if (setjmp(error->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  // The script must stay alive until the file is finished, as libjpeg is only given a pointer to
  // it. Without one, libjpeg's standard progression is used, which needs far fewer scans.
  if (script) {
    cinfo->scan_info = script->data();
    cinfo->num_scans = int(script->size());
  } else {
    jpeg_simple_progression(cinfo);
  }
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = pixels.data() + size_t(cinfo->next_scanline) * width * 3;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> WriteProgressiveJpegFixture(int width, int height, bool manyScans) {
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 % 251);
  // DC once, then every AC coefficient of every component on its own in three steps of
  // successive approximation: 1 + 3 * 63 * 3 = 568 scans.
  std::vector<jpeg_scan_info> script;
  // The fields are the component count, the component indexes, the first and last coefficient,
  // then the previous and the new bit position. All three components may share this scan because
  // it holds only DC.
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int c = 0; c < 3; ++c) {
    for (int k = 1; k < 64; ++k) {
      // An AC scan may hold just one component. The first of the three leaves out the two lowest
      // bits of coefficient k, and the next two add one bit each, going from 2 to 1 and from 1 to
      // 0.
      script.push_back({1, {c, 0, 0, 0}, k, k, 0, 2});
      script.push_back({1, {c, 0, 0, 0}, k, k, 2, 1});
      script.push_back({1, {c, 0, 0, 0}, k, k, 1, 0});
    }
  }
  jpeg_compress_struct cinfo{};
  JpegError error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = writeProgressive(&cinfo, &error, width, height, manyScans ? &script : nullptr,
                                   pixels, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out;
  if (ok) out.assign(buffer, buffer + size);
  free(buffer);
  EXPECT_TRUE(ok) << "fixture JPEG not written";
  return out;
}

// Row 0 is the bottom, so the upper half of the picture has the larger y. The colours are (30, 40,
// 60) bottom left, (220, 40, 180) bottom right, (30, 200, 180) top left and (220, 200, 60) top
// right, all different, so that any flip can be seen.
Image QuadrantImage(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      const bool right = x >= width / 2;
      const bool top = y >= height / 2;
      p[0] = right ? 220 : 30;
      p[1] = top ? 200 : 40;
      p[2] = uint8_t((right != top) ? 180 : 60);
      // Alpha changes from pixel to pixel and stays between 56 and 255. At (2, 1) it is 255 - (194
      // + 31) % 200 = 230.
      p[3] = uint8_t(255 - (x * 97 + y * 31) % 200);
    }
  }
  return image;
}

}  // namespace vesk::test
