#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vesk::host::vision::test {

// Portraits with an exact alpha: a person cut out of a photo from a Debian package and
// pasted over other photos, so the true mask is known to the pixel. The cut-out is made
// independently of every segmenter under test: an outline traced by hand on the photo
// (a few dozen points) marks a band around the person, and a marker watershed on the
// photo's colour gradient settles the edge inside that band.
struct Cutout {
  std::string name;
  cv::Mat photo;  // BGR
  cv::Mat alpha;  // 8-bit, 255 = person, anti-aliased edge
};

// The astronaut (held helmet counted as part of her) and the second portrait; empty when
// their photos are unavailable (scripts/fetch_sample.sh fetches them).
const std::vector<Cutout>& Cutouts();

struct Background {
  std::string name;  // what makes it hard
  cv::Mat picture;   // BGR, any size: it is scaled to cover the portrait
};

// A busy texture, fur, a cup on an orange saucer, a grey wall and a plain studio gradient.
const std::vector<Background>& Backgrounds();

struct Composite {
  std::string name;  // "<cutout> over <background>"
  cv::Mat picture;   // BGR
  cv::Mat alpha;     // the exact mask, 8-bit
};

Composite Compose(const Cutout& person, const Background& background);

// Intersection over union of the masks at half coverage, and the mean absolute alpha error
// (0..1).
double MaskIoU(const cv::Mat& mask, const cv::Mat& truth);
double MeanAlphaError(const cv::Mat& mask, const cv::Mat& truth);

// Share of `region` where the mask says person (value >= 128).
double PersonShare(const cv::Mat& mask, const cv::Rect& region);

}  // namespace vesk::host::vision::test
