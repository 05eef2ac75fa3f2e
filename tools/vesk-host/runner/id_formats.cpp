/*
 * Turns the text of a photo size or sheet option into measures in millimetres, and converts
 * between millimetres and pixels at a DPI. Both parsers lower-case the text and look for an exact
 * name in a constant table before they read it as WxH with a unit. A size outside the tables must
 * pass range limits in millimetres, and a photo size then borrows its head and eye ranges from a
 * table row. Refused text gives an empty optional and a message in `error`.
 */
#include "runner/id_formats.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace vesk::host {
namespace {

constexpr double kMmPerInch = 25.4;

// Head heights are the official ranges where a format has them; the eye lines follow
// from a crown a few millimetres below the top edge and eyes a little above the middle
// of the head.
const std::vector<PhotoFormat> kFormats = {
    {"1-inch", 25, 35, 24, 28, 18, 22},
    {"small-1-inch", 22, 32, 22, 26, 16.5, 20},
    {"2-inch", 35, 49, 32, 37, 27, 31},
    {"small-2-inch", 35, 45, 30, 34, 25, 28.5},
    {"passport", 35, 45, 32, 36, 23.5, 27.5},
    {"visa", 35, 45, 32, 36, 23.5, 27.5},
    {"uk", 35, 45, 29, 34, 24.5, 28},
    {"us", 50.8, 50.8, 25.4, 34.9, 28.6, 34.9},
    {"33x48", 33, 48, 28, 33, 28, 31.5},
    {"40x50", 40, 50, 32, 36, 28.5, 32},
    {"resident-id", 26, 32, 21, 24, 17.5, 20.5},
};

// Names are in lower case because the lookup compares them with lowered text. The inch sheets are
// listed once for each orientation, width first.
const std::vector<Paper> kPapers = {
    {"a4", 210, 297}, {"a5", 148, 210}, {"a6", 105, 148}, {"letter", 215.9, 279.4},
    {"4x6in", 101.6, 152.4}, {"6x4in", 152.4, 101.6}, {"5x7in", 127, 177.8}, {"7x5in", 177.8, 127},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The lambda takes an unsigned char because tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed, so "35 " and "45x2" are refused. from_chars also reads
  // "inf" and "nan", which the finite check turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// "WxH" + unit ("mm", "in", "px"); the sizes in the unit.
struct Size {
  double width, height;
  std::string unit;
};
// Expects lower-case text. "35x45mm" loses its unit, splits at the first x and gives 35 and 45;
// "35x45" has no unit and gives nothing.
std::optional<Size> ParseSize(const std::string& text) {
  for (const char* unit : {"mm", "in", "px"}) {
    if (!text.ends_with(unit)) continue;
    // Cutting two characters works because each unit in the list is two letters long.
    const std::string_view body = std::string_view(text).substr(0, text.size() - 2);
    const size_t x = body.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = Number(body.substr(0, x)), h = Number(body.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return Size{*w, *h, unit};
  }
  return std::nullopt;
}

}  // namespace

// At 300 dpi, 35 mm is 413.39 pixels and becomes 413.
int MmToPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / kMmPerInch * dpi)); }
double PixelsToMm(double pixels, int dpi) { return pixels * kMmPerInch / dpi; }

int PhotoFormat::WidthPixels(int dpi) const { return widthPx > 0 ? widthPx : MmToPixels(widthMm, dpi); }
int PhotoFormat::HeightPixels(int dpi) const { return heightPx > 0 ? heightPx : MmToPixels(heightMm, dpi); }

const std::vector<PhotoFormat>& StandardFormats() { return kFormats; }

std::optional<PhotoFormat> ParsePhotoFormat(std::string_view text, int dpi, std::string& error) {
  const std::string lower = Lower(text);
  for (const PhotoFormat& format : kFormats) {
    // A table row carries no pixel size, so its pixels follow from the DPI.
    if (lower == format.name) return format;
  }
  const std::optional<Size> size = ParseSize(lower);
  // Sizes between a stamp (10 mm) and a sheet (300 mm) are photos.
  const double mmPerUnit = !size ? 0 : size->unit == "mm" ? 1.0 : size->unit == "in" ? kMmPerInch : kMmPerInch / dpi;
  // The limits apply after conversion, so those for pixels move with the DPI: at 300 dpi 118 px is
  // 9.99 mm and refused, 119 px is 10.08 mm and accepted. Testing `size` first keeps the later
  // terms from reading an empty optional. Pixel counts must also be whole.
  if (!size || size->width * mmPerUnit < 10 || size->height * mmPerUnit < 10 || size->width * mmPerUnit > 300 ||
      size->height * mmPerUnit > 300 || (size->unit == "px" && (size->width != std::floor(size->width) ||
                                                                size->height != std::floor(size->height)))) {
    std::string names;
    for (const PhotoFormat& format : kFormats) names += (names.empty() ? "" : ", ") + format.name;
    error = "--size takes a format name (" + names + ") or WxHmm, WxHin or WxHpx between 10 and 300 mm a side, not \"" +
            std::string(text) + "\"";
    return std::nullopt;
  }
  // The passport format's proportions, scaled to the height.
  const PhotoFormat& passport = kFormats[4];
  PhotoFormat format;
  format.name = lower;
  format.widthMm = size->width * mmPerUnit;
  format.heightMm = size->height * mmPerUnit;
  // The passport row is found by its position, so a row inserted before it would change these
  // proportions. Only the height counts: a 90 mm high photo has scale 2, a head of 64 to 72 mm and
  // an eye line at 47 to 55 mm.
  const double scale = format.heightMm / passport.heightMm;
  format.headMinMm = passport.headMinMm * scale;
  format.headMaxMm = passport.headMaxMm * scale;
  format.eyeMinMm = passport.eyeMinMm * scale;
  format.eyeMaxMm = passport.eyeMaxMm * scale;
  // Keeping the counts avoids a round trip through millimetres; the casts are exact because
  // fractions were refused above.
  if (size->unit == "px") {
    format.widthPx = static_cast<int>(size->width);
    format.heightPx = static_cast<int>(size->height);
  }
  return format;
}

std::optional<Paper> ParsePaper(std::string_view text, std::string& error) {
  const std::string lower = Lower(text);
  for (const Paper& paper : kPapers) {
    if (lower == paper.name) return paper;
  }
  const std::optional<Size> size = ParseSize(lower);
  // Pixels are refused because no DPI is known here. A size out of range falls through to the same
  // error as unreadable text: 0.5x10in is 12.7 mm wide and too small.
  if (size && size->unit != "px") {
    const double mmPerUnit = size->unit == "mm" ? 1.0 : kMmPerInch;
    const Paper paper{lower, size->width * mmPerUnit, size->height * mmPerUnit};
    if (paper.widthMm >= 20 && paper.heightMm >= 20 && paper.widthMm <= 1000 && paper.heightMm <= 1000) return paper;
  }
  error = "--sheet takes A4, A5, A6, letter, 6x4in, 4x6in, 5x7in, 7x5in or WxHmm / WxHin (20 to 1000 mm a side), not \"" +
          std::string(text) + "\"";
  return std::nullopt;
}

}  // namespace vesk::host
