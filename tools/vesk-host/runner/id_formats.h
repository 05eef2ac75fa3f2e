#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::host {

// A photo format: its size and where the head goes in it. Lengths in millimetres; the
// eye line is measured up from the bottom edge, the head from the chin to the crown.
struct PhotoFormat {
  std::string name;
  double widthMm = 0, heightMm = 0;
  double headMinMm = 0, headMaxMm = 0;
  double eyeMinMm = 0, eyeMaxMm = 0;
  // A size given in pixels keeps them whatever the DPI; 0 takes the size from the DPI.
  int widthPx = 0, heightPx = 0;

  // The pixel size at `dpi`.
  int WidthPixels(int dpi) const;
  int HeightPixels(int dpi) const;
};

// The named formats, at least ten of the common ones.
const std::vector<PhotoFormat>& StandardFormats();

// A format by name ("passport", "us", "1-inch", ...) or by size: WxHmm, WxHin or WxHpx
// (the px form at `dpi`). A size of its own gets the proportions of the passport format
// for its head and eye line. Nothing, with `error` set, for anything else.
std::optional<PhotoFormat> ParsePhotoFormat(std::string_view text, int dpi, std::string& error);

// A sheet of paper to print copies on.
struct Paper {
  std::string name;
  double widthMm = 0, heightMm = 0;
};

// A paper by name (A4, A5, A6, letter, 6x4in, 5x7in, ...) or WxHmm / WxHin.
std::optional<Paper> ParsePaper(std::string_view text, std::string& error);

// Millimetres to pixels at `dpi`, rounded.
int MmToPixels(double mm, int dpi);
double PixelsToMm(double pixels, int dpi);

}  // namespace vesk::host
