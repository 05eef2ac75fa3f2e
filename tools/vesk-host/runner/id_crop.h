#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/id_formats.h"

namespace vesk::host {

// Where the head is in a photo, measured upright (after the levelling turn, if any), in
// photo pixels, top row first.
struct HeadMeasure {
  double crownY = 0;  // the top of the person above the face, from the mask
  double chinY = 0;   // the lowest point of the face contour
  double eyeY = 0;    // the line of the pupils
  double midX = 0;    // the face's mid line: between the eyes and along the nose
  double rollDegrees = 0;  // the eyes' tilt in the photo
};

// How a photo becomes a picture of the format.
struct CropPlan {
  cv::Mat transform;      // 2 x 3, photo pixels to result pixels (turn, scale and shift)
  cv::Size size;          // the result in pixels
  double scale = 1;       // result pixels per photo pixel
  double pixelsPerMm = 0;
  HeadMeasure head;
  double headMm = 0;      // chin to crown in the result
  double eyeMm = 0;       // the eye line above the bottom edge in the result
  std::vector<std::string> padded;  // the edges filled with the background beyond the photo
};

// Measures the head of `face` (106 landmarks in photo pixels) against the person `mask`
// (8-bit, the photo's size), turned upright first when `level` is set. False with `error`
// set when the mask shows no head above the face or the head runs out of the top edge.
bool MeasureHead(const std::vector<cv::Point2f>& face, const cv::Mat& mask, bool level, HeadMeasure& head,
                 std::string& error);

// Plans the crop: head height and eye line in the middle of the format's ranges, centred
// on the face's mid line, at `dpi` (a pixel format keeps its pixels). Beyond the photo's
// edges only a replaced background may be filled in, and only where the person does not
// reach the edge; a photo that ends above the format's bottom (shoulders cut) or with the
// person at an edge that would need filling is refused: false with `error` saying so.
bool PlanCrop(const std::vector<cv::Point2f>& face, const cv::Mat& mask, const PhotoFormat& format, int dpi,
              bool level, bool backgroundReplaced, CropPlan& plan, std::string& error);

// A point through a 2 x 3 affine transform.
cv::Point2f TransformPoint(const cv::Mat& affine, cv::Point2f p);

// The picture (any 8-bit type) cropped by `plan`; the edges beyond the photo repeat its
// border, which is the background wherever PlanCrop allowed it.
cv::Mat ApplyCrop(const cv::Mat& picture, const CropPlan& plan);

}  // namespace vesk::host
