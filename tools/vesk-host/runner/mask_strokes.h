#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vesk::host {

// Corrections to the automatic person mask, painted with the engine's mask brush as a
// user's finger would. The file, JSON:
//
//   {"strokes": [
//     {"mode": "add",   "size": 40, "points": [[120, 300], [180, 310], [240, 330]]},
//     {"mode": "erase", "size": 25, "points": [[400, 90], [410, 160]]}
//   ]}
//
// "add" paints the person in where the mask missed it, "erase" takes away what an earlier
// stroke added (the host's mask itself stays). "size" is the brush's diameter and the
// points are positions on the photo, both in photo pixels, x to the right and y down from
// the top-left corner. Each stroke needs at least one point and a size from 1 to the
// photo's width; points may not lie outside the photo.
struct MaskStroke {
  bool erase = false;
  double size = 0;
  std::vector<cv::Point2d> points;
};

// Nothing, with `error` naming the problem, for a missing or malformed file.
std::optional<std::vector<MaskStroke>> ReadMaskStrokes(const std::string& path, cv::Size photo, std::string& error);

// The session lines that paint `strokes` on `photo` shown on `screen` the way the engine
// fits it (whole picture, centred, sides rounded up to even pixels), confirming the brush
// pass at the end.
std::string MaskStrokeScript(const std::vector<MaskStroke>& strokes, cv::Size photo, cv::Size screen);

}  // namespace vesk::host
