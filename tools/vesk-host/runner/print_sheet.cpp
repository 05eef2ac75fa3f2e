/*
 * Lays out as many copies of a photo as fit on a sheet, centred as one grid, and draws cut marks
 * around it. Sizes in millimetres become pixels first, and the rest is whole-pixel arithmetic. The
 * copies go in before the marks, which stay in the border outside the grid.
 */
#include "runner/print_sheet.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace vesk::host {
namespace {

constexpr double kMarginMm = 5;
constexpr double kGapMm = 2;
const cv::Scalar kWhite(255, 255, 255), kMark(110, 110, 110);

// n items need n - 1 gaps. Room 100, item 30 and gap 5 give 1 + 70 / 35 = 3, which uses exactly 90
// + 10.
int Fit(int room, int item, int gap) { return room < item ? 0 : 1 + (room - item) / (item + gap); }

}  // namespace

PrintSheet LayOutSheet(const cv::Mat& photo, const Paper& paper, int dpi) {
  const int margin = MmToPixels(kMarginMm, dpi), gap = MmToPixels(kGapMm, dpi);
  cv::Size sheet(MmToPixels(paper.widthMm, dpi), MmToPixels(paper.heightMm, dpi));
  const auto count = [&](cv::Size s) {
    return Fit(s.width - 2 * margin, photo.cols, gap) * Fit(s.height - 2 * margin, photo.rows, gap);
  };
  // The paper's own orientation unless the other takes more copies.
  if (count(cv::Size(sheet.height, sheet.width)) > count(sheet)) std::swap(sheet.width, sheet.height);

  PrintSheet result;
  result.columns = Fit(sheet.width - 2 * margin, photo.cols, gap);
  result.rows = Fit(sheet.height - 2 * margin, photo.rows, gap);
  // One direction without room makes the product zero, and the picture is then left empty.
  if (result.copies() == 0) return result;

  cv::Mat bgr = photo;
  // The sheet has three channels, so an alpha channel is dropped before copying into it.
  if (photo.channels() == 4) cv::cvtColor(photo, bgr, cv::COLOR_BGRA2BGR);
  result.picture = cv::Mat(sheet, CV_8UC3, kWhite);
  const int gridWidth = result.columns * photo.cols + (result.columns - 1) * gap;
  const int gridHeight = result.rows * photo.rows + (result.rows - 1) * gap;
  // The grid fits between the margins, so left and top are each at least one margin.
  const int left = (sheet.width - gridWidth) / 2, top = (sheet.height - gridHeight) / 2;
  const int line = std::max(1, dpi / 300);
  for (int r = 0; r < result.rows; ++r) {
    for (int c = 0; c < result.columns; ++c) {
      const cv::Rect at(left + c * (photo.cols + gap), top + r * (photo.rows + gap), photo.cols, photo.rows);
      // The region shares its pixels with the sheet, so copying into it paints the sheet itself.
      bgr.copyTo(result.picture(at));
    }
  }
  // Cut marks: each photo edge continued into the margin, stopping short of the photos.
  const int clearance = std::max(1, gap / 2);
  for (int c = 0; c < result.columns; ++c) {
    // The first and last pixel column of each photo: with left 100 and a width of 413, the marks
    // start at 100 and 512.
    for (const int x : {left + c * (photo.cols + gap), left + c * (photo.cols + gap) + photo.cols - 1}) {
      cv::rectangle(result.picture, cv::Rect(x, 0, line, top - clearance), kMark, cv::FILLED);
      cv::rectangle(result.picture, cv::Rect(x, top + gridHeight + clearance, line, sheet.height - top - gridHeight - clearance),
                    kMark, cv::FILLED);
    }
  }
  for (int r = 0; r < result.rows; ++r) {
    for (const int y : {top + r * (photo.rows + gap), top + r * (photo.rows + gap) + photo.rows - 1}) {
      cv::rectangle(result.picture, cv::Rect(0, y, left - clearance, line), kMark, cv::FILLED);
      cv::rectangle(result.picture, cv::Rect(left + gridWidth + clearance, y, sheet.width - left - gridWidth - clearance, line),
                    kMark, cv::FILLED);
    }
  }
  return result;
}

}  // namespace vesk::host
