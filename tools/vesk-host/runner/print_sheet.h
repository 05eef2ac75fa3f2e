#pragma once

#include <opencv2/core.hpp>

#include "runner/id_formats.h"

namespace vesk::host {

// Copies of a photo on a sheet of paper at `dpi`: as many as fit (the paper turned
// whichever way takes more) inside a margin, a small gap apart, on white, with thin cut
// marks in the margins along every photo edge. Empty when not even one copy fits.
struct PrintSheet {
  cv::Mat picture;  // 8-bit BGR
  int columns = 0, rows = 0;
  int copies() const { return columns * rows; }
};
PrintSheet LayOutSheet(const cv::Mat& photo, const Paper& paper, int dpi);

}  // namespace vesk::host
