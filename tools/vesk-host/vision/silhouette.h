#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// Longest side of the copy a large photo is segmented on; the edge is then brought to
// full size by a guided filter steered by the full-size photo.
constexpr int kSilhouetteWorkSide = 640;

// Turns the network's coarse person probability (any size; it is stretched over the
// photo) into the ID photo's person mask: 8-bit, the photo's size, 255 = person.
//
// Where the network is unsure, two other witnesses are asked: a colour model learnt from
// the regions the network is sure of, and a head-and-shoulders prior built from each
// face's landmarks (the head with a hair margin, the neck and the shoulders as person;
// the band above the head and the sides beside it as background). A graph cut on the
// photo's colours, seeded from the result, then puts the outline on the photo's edges. The
// decision is made whole: the person is what is joined to a face or its chest, holes it
// encloses are filled, and every other blob is dropped, so a held object is in or out,
// never a ghost. Only the outline is soft: a guided filter on the full-size photo.
//
// False with `error` set when the inputs are unusable (no face, empty or mismatched).
bool RefineSilhouette(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, const cv::Mat& probability,
                      cv::Mat& mask, std::string& error);

}  // namespace vesk::host::vision
