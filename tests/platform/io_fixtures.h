#pragma once

// Helpers for the io tests: a scratch folder per test, and independent PNG / JPEG writers
// (straight libpng / libjpeg, not the engine's encoders) so decoder tests do not lean on
// the code they check.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/image.h"

namespace vesk::test {

// A fresh folder named after the running test, removed afterwards.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return (root_ / name).string(); }
  std::filesystem::path root_;
};

// A raw PNG: `sample(x, yFromTop, channel)` gives each stored sample, packed at `bitDepth`.
struct PngLayout {
  int width = 0;
  int height = 0;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  int filters = 0;         // PNG_FILTER_* the writer may use; 0 leaves the choice to libpng
  size_t idatBytes = 0;    // the image data's chunk size; 0 for libpng's
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> paletteAlpha;           // tRNS for palette images
  std::optional<std::array<uint16_t, 3>> key;  // tRNS colour key for grey (first) or RGB
  std::function<uint32_t(int x, int y, int channel)> sample;
};
std::vector<uint8_t> WritePngFixture(const PngLayout& layout);

// A JPEG from top-row-first samples with `components` per pixel: 1 grey, 3 RGB, 4 CMYK
// (written with the Adobe marker, inverted as such files are).
std::vector<uint8_t> WriteJpegFixture(int width, int height, int components,
                                      const std::function<uint8_t(int x, int y, int c)>& sample,
                                      int quality = 95);

// A progressive RGB JPEG of a smooth pattern: the library's usual handful of scans, or,
// with `scans` set, one scan per coefficient, component and refinement bit: about that
// many scans (valid, but the pattern of a denial-of-service file).
std::vector<uint8_t> WriteProgressiveJpegFixture(int width, int height, bool manyScans);

// An asymmetric picture: each quadrant its own colour, a gradient inside, alpha varying.
Image QuadrantImage(int width, int height);

}  // namespace vesk::test
